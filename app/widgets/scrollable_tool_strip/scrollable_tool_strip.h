#pragma once

// A one-row strip of tool buttons that scrolls sideways when the row is wider
// than its room. An edge with tools hidden past it shows a fading cover with
// an arrow button that scrolls one step towards them.

#include "engine/async/timer.h"
#include "engine/ui/view.h"

#include <gtkmm/overlay.h>

#include <chrono>
#include <memory>
#include <vector>

namespace Gtk {
class Adjustment;
class Box;
class ScrolledWindow;
class Widget;
}

namespace quillory {

// The strip's scroll position, owned by the host so that it may scroll the
// strip itself. Attached while a strip shows it.
class ToolStripScroll {
public:
    ToolStripScroll() = default;
    ToolStripScroll(const ToolStripScroll&) = delete;
    ToolStripScroll& operator=(const ToolStripScroll&) = delete;

    bool attached() const { return adjustment_ != nullptr; }
    double offset() const;
    double minExtent() const;
    double maxExtent() const;
    void jumpTo(double offset);
    // Ease-out over the duration, clamped to the extents; nothing while detached.
    void animateTo(double offset, std::chrono::milliseconds duration);
    bool animating() const { return animation_.isActive(); }

    void attach(Gtk::Adjustment* adjustment);
    void detach(Gtk::Adjustment* adjustment);

private:
    Gtk::Adjustment* adjustment_ = nullptr;
    engine::PeriodicTimer animation_;
};

class ScrollableToolStrip : public engine::ui::View<Gtk::Overlay> {
public:
    static constexpr double kStep = 140;
    static constexpr std::chrono::milliseconds kStepDuration{180};
    static constexpr int kEdgeWidth = 44;

    ScrollableToolStrip(engine::Ref ref, std::vector<Gtk::Widget*> children, std::shared_ptr<ToolStripScroll> scroll);
    ~ScrollableToolStrip() override;

    // Replaces the row's children (managed widgets); the position stays.
    void setChildren(std::vector<Gtk::Widget*> children);
    void step(int direction);

    bool moreOnLeft() const { return moreOnLeft_; }
    bool moreOnRight() const { return moreOnRight_; }
    const std::shared_ptr<ToolStripScroll>& scroll() const { return scroll_; }

private:
    void syncEdges();
    void applyEdges();
    Gtk::Widget* edgeControl(int side);

    std::shared_ptr<ToolStripScroll> scroll_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    Gtk::Box* row_ = nullptr;
    Gtk::Widget* leftEdge_ = nullptr;
    Gtk::Widget* rightEdge_ = nullptr;
    bool moreOnLeft_ = false;
    bool moreOnRight_ = false;
    bool wantLeft_ = false;
    bool wantRight_ = false;
    bool edgesPending_ = false;
    engine::Subscription pendingEdges_;
};

}  // namespace quillory

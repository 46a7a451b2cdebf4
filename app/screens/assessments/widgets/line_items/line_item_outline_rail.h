#pragma once

// The group outline beside a line-item list (the rail) or behind a button of
// its controls bar (the menu), with level-by-level controls and each group's
// item count, total and warnings.

#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class ScrolledWindow;
}

namespace quillory {

// "⚠ <count>" on a pill; shows nothing for a count of 0 or less.
class OutlineWarningBadge : public Gtk::Label {
public:
    explicit OutlineWarningBadge(std::size_t count);
};

// Collapse one level (long press: all), "current/max", expand one level
// (long press: all), over the owner's expanded set, which it changes in
// place before calling onChanged. Hidden while no node has children.
class OutlineLevelControls : public Gtk::Box {
public:
    static constexpr engine::Duration longPress = std::chrono::milliseconds(500);

    OutlineLevelControls(const OutlineNodes* roots, ExpandedIds& expanded, std::function<void()> onChanged,
                         std::string keyPrefix);
    ~OutlineLevelControls() override;
    // Recomputes from roots (which the owner keeps alive) and the set.
    void refresh(const OutlineNodes* roots);

private:
    class PressButton;
    void change(const std::function<void(const TreeExpandLevels<LineItemOutlineNode>&)>& edit);

    const OutlineNodes* roots_;
    ExpandedIds& expanded_;
    std::function<void()> onChanged_;
    PressButton* collapse_ = nullptr;
    PressButton* expand_ = nullptr;
    Gtk::Label* level_ = nullptr;
    std::optional<vondi::Argb> iconInk_;
};

namespace outline_detail {
struct OutlineBody;
class OutlineMenuContent;
}

// A 260 px side panel with its own scroll position that keeps the active node in view.
class LineItemOutlineRail : public engine::ui::View<Gtk::Box> {
public:
    static constexpr engine::Duration revealDuration = std::chrono::milliseconds(200);
    static constexpr int width = 260;

    LineItemOutlineRail(engine::Ref ref, LineItemOutlineSpec outlineSpec, std::function<void()> onClose);
    ~LineItemOutlineRail() override;

    // The owner rebuilt with a new outlineSpec.
    void setSpec(LineItemOutlineSpec outlineSpec);
    const ExpandedIds& expandedIds() const;
    Gtk::ScrolledWindow& list();

private:
    void onMount() override;
    void revealActive();
    std::optional<double> centredOffset(const std::string& id) const;
    void scrollTo(const std::string& id);

    std::function<void()> onClose_;
    std::unique_ptr<outline_detail::OutlineBody> body_;
    Gtk::Button* close_ = nullptr;
    engine::Subscription revealAfterFrame_;
    engine::Subscription destroyWatch_;
    engine::PeriodicTimer scrolling_;
};

// An outlined button that opens the outline in a drop-down panel; each opening starts afresh.
class LineItemOutlineMenuButton : public engine::ui::View<Gtk::Button> {
public:
    LineItemOutlineMenuButton(engine::Ref ref, LineItemOutlineSpec outlineSpec);
    ~LineItemOutlineMenuButton() override;

    // The open menu draws the new nodes and active id but keeps its expanded set.
    void setSpec(LineItemOutlineSpec outlineSpec);
    bool isOpen() const { return content_ != nullptr; }
    void close();

private:
    void onMount() override;
    void open();

    LineItemOutlineSpec spec_;
    Gtk::Label* label_ = nullptr;
    Gtk::Box* icon_ = nullptr;
    outline_detail::OutlineMenuContent* content_ = nullptr;
    engine::Subscription contentGone_;
};

}  // namespace quillory

#pragma once

// Whether another layer covers an embedded web frame: after every frame the
// window draws, a grid of points over the frame's visible part is hit-tested
// against the window's own widget tree and its open menus and popovers. The
// frame's area takes every pointer event, so nothing behind it receives one.

#include "engine/ui/view.h"

#include <gtkmm/eventbox.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace vondi {

class HtmlFrameOcclusion : public engine::ui::View<Gtk::EventBox> {
public:
    // Told the first result and every change; child is the embedded web view (managed).
    HtmlFrameOcclusion(engine::Ref ref, std::function<void(bool covered)> onOcclusionChanged, Gtk::Widget& child);
    ~HtmlFrameOcclusion() override;

    // Sample columns (or rows) for an extent already shrunk by the 1 px border: 2 to 8.
    static int sampleCount(double extent);

    // Evaluates now, as after a drawn frame; none when the frame cannot be evaluated.
    std::optional<bool> evaluateNow();
    std::optional<bool> lastResult() const { return last_; }
    // Evaluations run by the check loop so far.
    std::size_t checksRun() const { return checks_; }
    // Runs at the start of every evaluation (a test makes one throw).
    void setEvaluationHookForTesting(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    void watchFrames();
    void stopWatchingFrames();
    static void onAfterPaint(void* clock, void* self);
    void afterPaint();

    std::function<void(bool)> onOcclusionChanged_;
    std::function<void()> hook_;
    std::optional<bool> last_;
    bool scheduled_ = false;
    std::size_t checks_ = 0;
    void* clock_ = nullptr;
    unsigned long paintHandler_ = 0;
};

}  // namespace vondi

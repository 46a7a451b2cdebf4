/*
 * Stacks a row of two failed-clip buttons above the capture bar. The constructor builds both once,
 * and refresh() then changes only visibility, sensitivity and the bar's composer state. Nothing
 * here listens to the voice capture, so the outcome of a retry or discard shows in the row only at
 * the next refresh().
 */
#include "app/screens/inspections/inspection_capture_area.h"

#include "app/screens/inspections/capture/capture_actions.h"
#include "app/screens/inspections/capture/inspection_capture_bar.h"
#include "app/screens/inspections/capture/inspection_voice_capture.h"

#include <gtkmm/button.h>

namespace quillory {

InspectionCaptureArea::InspectionCaptureArea(engine::Ref ref, InspectionCaptureAreaInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), capture_(inputs.capture) {
    set_name("inspection_capture_area");
    failedRow_.set_name("inspection_failed_clip");
    failedRow_.set_halign(Gtk::ALIGN_CENTER);
    // Keeps a parent's show_all() from revealing the row before refresh() finds a failed clip. It
    // skips the children too, so each button is shown on its own.
    failedRow_.set_no_show_all(true);
    // Held weakly by the click handlers: a click after the capture is gone, or without one, does
    // nothing.
    std::weak_ptr<InspectionVoiceCapture> weak = capture_;
    auto button = [&](const char* name, const char* caption, std::function<void()> run) {
        auto* b = Gtk::make_managed<Gtk::Button>(caption);
        b->set_name(name);
        b->set_relief(Gtk::RELIEF_NONE);
        b->signal_clicked().connect(std::move(run));
        failedRow_.pack_start(*b, false, false);
        b->show();
        return b;
    };
    retry_ = button("inspection_retry_clip", "Retry clip", [weak] {
        if (auto capture = weak.lock()) engine::unawaited(capture->retryFailedClip());
    });
    discard_ = button("inspection_discard_clip", "Discard failed capture", [weak] {
        if (auto capture = weak.lock()) capture->discardFailedClip();
    });
    pack_start(failedRow_, false, false);

    // The photo action takes the container's ref: a pick still being delivered outlives this area.
    engine::Ref container = ref;
    // ref is moved from here, so container had to be copied first.
    bar_ = Gtk::make_managed<InspectionCaptureBar>(
        std::move(ref),
        InspectionCaptureBarInputs{
            .target = inputs.target, .capture = inputs.capture,
            .onPhoto = [container, target = inputs.target, section = inputs.sectionId] {
                engine::unawaited(captureInspectionPhoto(container, section, target));
            },
            .onType = std::move(inputs.onType), .composerOpen = inputs.composerOpen});
    pack_start(*bar_, false, false);
}

void InspectionCaptureArea::refresh(bool busy, bool composerOpen) {
    // A briefing's failure belongs to the start step, not to the sections.
    const bool failed = capture_ && capture_->hasFailedClip() && !capture_->briefing();
    if (failedRow_.get_visible() != failed) failedRow_.set_visible(failed);
    // The two should be opposites: a live button while busy compares true with true and is turned
    // off.
    if (retry_->is_sensitive() == busy) retry_->set_sensitive(!busy);
    if (discard_->is_sensitive() == busy) discard_->set_sensitive(!busy);
    bar_->setComposerOpen(composerOpen);
}

}  // namespace quillory

#include "app/screens/inspections/inspection_capture_area.h"

#include "app/screens/inspections/capture/capture_actions.h"
#include "app/screens/inspections/capture/inspection_capture_bar.h"

namespace quillory {

InspectionCaptureArea::InspectionCaptureArea(engine::Ref ref, InspectionCaptureAreaInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("inspection_capture_area");
    // The photo action takes the container's ref: a pick still being delivered outlives this area.
    engine::Ref container = ref;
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

}  // namespace quillory

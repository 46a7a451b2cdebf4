#pragma once

// The foot of the site-visit screen where observations are captured: the
// capture bar (the composer joins it when it opens).

#include "app/services/inspection/inspection_controller.h"
#include "engine/state/ref.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class InspectionCaptureBar;
class InspectionVoiceCapture;

struct InspectionCaptureAreaInputs {
    InspectionTarget target;
    std::optional<std::string> sectionId;
    std::shared_ptr<InspectionVoiceCapture> capture{};
    // The screen's composer hook behind Type.
    std::function<void()> onType{};
    bool composerOpen = false;
};

class InspectionCaptureArea : public Gtk::Box {
public:
    InspectionCaptureArea(engine::Ref ref, InspectionCaptureAreaInputs inputs);

    InspectionCaptureBar& bar() { return *bar_; }

private:
    InspectionCaptureBar* bar_ = nullptr;
};

}  // namespace quillory

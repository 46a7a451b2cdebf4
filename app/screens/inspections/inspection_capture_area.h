#pragma once

// The foot of the site-visit screen where observations are captured: the
// row that retries or discards a failed clip, then the capture bar. The
// screen refreshes it in place when the voice capture, the session's busy
// flag or the composer move on.

#include "app/services/inspection/inspection_controller.h"
#include "engine/state/ref.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
}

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

    // The failed-clip row follows the voice capture; its buttons wait while busy.
    void refresh(bool busy, bool composerOpen);

    InspectionCaptureBar& bar() { return *bar_; }

private:
    std::shared_ptr<InspectionVoiceCapture> capture_;
    Gtk::Box failedRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button* retry_ = nullptr;
    Gtk::Button* discard_ = nullptr;
    InspectionCaptureBar* bar_ = nullptr;
};

}  // namespace quillory

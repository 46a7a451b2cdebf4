#pragma once

// A red dot over an icon or avatar until the pricing calibration has been started.

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// `child` (managed, taken over) with a 10 px error-coloured dot 2 px outside
// its top-right corner while the calibration stage is notStarted, alone
// otherwise. Named "calibration_onboarding_dot"; the dot "calibration_dot".
Gtk::Widget* makeCalibrationOnboardingDot(const engine::Ref& ref, Gtk::Widget* child);

}  // namespace quillory

#pragma once

// The controls the assessment and tender headers build alike: a plain icon
// button, a small spinner and the run control's dot.

#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Widget;
}  // namespace Gtk

namespace quillory {

// Managed. A disabled button connects nothing.
Gtk::Button* headerIconButton(const std::string& name, const std::string& tooltip, Gtk::Widget* face,
                              const std::function<void()>& onPressed, int padding, bool enabled = true);

// A running spinner of size × size (managed).
Gtk::Widget* headerSpinner(const std::string& name, int size);

// control (managed) in an overlay named name, with an 8-px dot of colour over
// its top-end corner, 6 in from the top and the end, when dotted.
Gtk::Widget* headerRunControl(const std::string& name, Gtk::Widget* control, bool dotted, const std::string& dotName,
                              vondi::Argb colour);

}  // namespace quillory

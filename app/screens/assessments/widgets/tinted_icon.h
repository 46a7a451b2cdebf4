#pragma once

// A Material icon in one colour, as the assessment views' buttons draw them.

#include "vondi_common/theme/tokens/argb.h"

namespace Gtk {
class Widget;
}

namespace quillory {

// Managed.
Gtk::Widget* tintedMaterialIcon(const char* name, int size, vondi::Argb color);

}  // namespace quillory

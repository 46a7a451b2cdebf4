#pragma once

// Pango attributes for the shared views' labels (size in logical pixels,
// weight and colour with its alpha, set in one go) and the cairo colour.

#include "vondi_common/theme/tokens/argb.h"

typedef struct _cairo cairo_t;

namespace Gtk {
class Label;
}

namespace quillory {

void setLabelStyle(Gtk::Label& label, double sizePx, int weight, vondi::Argb color);

// The colour (with its alpha) as the cairo source.
void setSourceArgb(cairo_t* cr, vondi::Argb color);

}  // namespace quillory

#pragma once

// The colour of the navigation chrome's text and icons. The chrome paints the
// user's gradient, not the theme's primary colour, so its foreground is chosen
// for that gradient and reads alike in the light and the dark theme.

#include "vondi_common/theme/appearance/linear_gradient.h"
#include "vondi_common/theme/tokens/argb.h"

namespace Gtk {
class Widget;
}

namespace quillory {

// White, or near-black on a gradient too pale for white: whichever reads best on every colour of it.
vondi::Argb chromeForegroundOn(const vondi::LinearGradient& gradient);

// For a widget of the chrome: on the gradient of the chrome scope it is in, else on the default one.
vondi::Argb chromeForeground(const Gtk::Widget& widget);

}  // namespace quillory

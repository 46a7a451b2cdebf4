#pragma once

// What the observation card's painted buttons share. A status change moves a
// card's capture buttons between the filled, tonal and text looks; done with
// style classes, each change restyled and laid the buttons out again, so the
// look is painted and only a new label measures again.

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// The font the widget's style gives it now, as text: a change of it shapes painted texts again.
std::string widgetFontText(Gtk::Widget& widget);

enum class CaptureButtonLook { filled, tonal, text, stop };

}  // namespace quillory

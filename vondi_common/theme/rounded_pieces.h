#pragma once

namespace Gtk {
class Widget;
}

namespace vondi {

// Has a box or an event box with a rounded CSS background or border draw that background and
// border piece by piece: the bands between its corners, its corner squares and what it draws
// outside its allocation (shadows), each clipped to a pixel-aligned rectangle; then its children
// once. The pieces tile everything it draws, each pixel once, so the pixels are the same; on X
// the bands go as rectangle fills, and the server rasterises a rounded shape only over the
// corners, not over the whole box. The corner size is the widget's top-left border radius at draw
// time; without one it draws as usual. It must have no draw handler connected after the default
// one (its own drawing stops the signal).
void drawRoundedInPieces(Gtk::Widget& widget);

}  // namespace vondi

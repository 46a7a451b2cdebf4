#pragma once

namespace Gtk {
class Widget;
}

namespace vondi {

// Has a large box or event box with a rounded CSS background or border draw that background and
// border in three pieces: the middle band from side to side and a thin band across each end with
// its corners, each clipped to a pixel-aligned rectangle; then its children once. The pieces tile
// everything it draws (its shadows too), each pixel once, so the pixels are the same; on X the
// middle goes as rectangle fills, and the server rasterises rounded shapes only over the thin end
// bands, not over the whole box. The corner size is the widget's top-left border radius at draw
// time; without one, or when the box is small, it draws as usual. It must have no draw handler
// connected after the default one (its own drawing stops the signal).
void drawRoundedInPieces(Gtk::Widget& widget);

}  // namespace vondi

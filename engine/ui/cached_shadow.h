#pragma once

// A widget's blurred outer box-shadow painted from a surface kept beside its window.
//
// GTK paints a blurred shadow by drawing the box's shape into a fresh client-side image, blurring
// it and uploading it as a mask, at every frame. Here the widget's own shadow (whatever its style
// gives) is drawn once per size, state, scale and style into a surface of the window's kind, and
// each frame only composites it under the widget's own drawing, which no longer has the shadow.
// Same pixels, same order: the shadow first, then the widget's background and content (with two or
// more shadows, blended together before they meet what lies under them, a few values may move by
// one level). A style with an inset shadow, drawn over the background, is left to GTK.

namespace Gtk {
class Widget;
}

namespace engine::ui {

// reach: how far, in pixels, the widget's shadows can reach past its box: GTK's own extent is
// about 2.8 times the blur radius, plus the offset and the spread ("0 2px 4px" reaches 13 px
// below). The widget's clip is widened by it, as GTK widens it for a shadow; a shadow reaching
// further would be cut off.
void paintShadowFromCache(Gtk::Widget& widget, int reach);

}  // namespace engine::ui

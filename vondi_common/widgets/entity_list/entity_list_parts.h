#pragma once

// Small pieces the kit's widgets share; not for screens.

#include <functional>

namespace Gtk {
class Button;
class Widget;
}

namespace vondi {

// A flat icon button with its tooltip as its accessible name.
Gtk::Button* entityListIconButton(const char* icon, const char* name, const char* tooltip, int size = 20);
// The selected (or active) look: the primary colour on a light tint of it.
void entityListMarkSelected(Gtk::Widget& widget, bool selected);
// Runs style once widget is in its window, where the theme provided above it is the one to read.
void entityListStyleWhenShown(Gtk::Widget& widget, std::function<void()> style);

}  // namespace vondi

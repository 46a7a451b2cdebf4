#pragma once

// The text a widget draws itself (no label holds it), for readers of what a
// user reads: testing/input_steps.h's shownText takes it as a label's.

#include <string>

namespace Gtk {
class Widget;
}

namespace engine::ui {

void setDrawnText(Gtk::Widget& widget, const std::string& text);
// Null when the widget draws none.
const char* drawnTextOf(const Gtk::Widget& widget);

}  // namespace engine::ui

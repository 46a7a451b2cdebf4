#include "engine/ui/window_width.h"

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

namespace engine::ui {

int windowWidthOf(const Gtk::Widget& widget) {
    // get_toplevel() is the widget itself when it has no parent: only a real toplevel counts.
    const Gtk::Widget* top = widget.get_toplevel();
    if (top && top->get_is_toplevel()) return top->get_allocated_width();
    return widget.get_allocated_width();
}

}  // namespace engine::ui

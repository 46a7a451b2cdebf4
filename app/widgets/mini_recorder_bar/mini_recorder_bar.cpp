#include "app/widgets/mini_recorder_bar/mini_recorder_bar.h"

#include <gtkmm/box.h>

namespace quillory {

Gtk::Widget* makeMiniRecorderBar(const engine::Ref&) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    bar->set_name("mini_recorder_bar");
    // Nothing is recording: no size, nothing drawn.
    bar->set_no_show_all(true);
    return bar;
}

}  // namespace quillory

#pragma once

#include <gtkmm/box.h>

namespace quillory {

// The signed-in shell's frame. For now the branch container alone; the
// navigation chrome comes with the shell's own screens.
class ShellLayout : public Gtk::Box {
public:
    explicit ShellLayout(Gtk::Widget& branchContainer);
};

}  // namespace quillory

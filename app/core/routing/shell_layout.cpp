/*
 * Fills a vertical box, named ShellLayout for lookup by name, with the branch container.
 */
#include "app/core/routing/shell_layout.h"

namespace quillory {

ShellLayout::ShellLayout(Gtk::Widget& branchContainer) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("ShellLayout");
    pack_start(branchContainer, Gtk::PACK_EXPAND_WIDGET);
    show();
}

}  // namespace quillory

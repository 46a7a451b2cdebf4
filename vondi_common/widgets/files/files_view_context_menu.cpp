/*
 * Wraps a tile in an event box that owns the menu built on that box, so destroying the box
 * destroys the menu too; the tile must not yet have a parent.
 */
#include "vondi_common/widgets/files/files_view_context_menu.h"

#include <gtkmm/eventbox.h>

#include <memory>
#include <utility>

namespace vondi {
namespace {

class ContextMenuBox : public Gtk::EventBox {
public:
    ContextMenuBox(Gtk::Widget& tile, FilesEntryMenu::Actions actions) {
        set_name("files_entry_menu_target");
        add(tile);
        menu_ = std::make_unique<FilesEntryMenu>(*this, std::move(actions));
    }

private:
    std::unique_ptr<FilesEntryMenu> menu_;
};

}  // namespace

Gtk::Widget* _withContextMenu(Gtk::Widget& tile, FilesEntryMenu::Actions actions) {
    return Gtk::manage(new ContextMenuBox(tile, std::move(actions)));
}

}  // namespace vondi

#include "app/core/navigation/global_utility_actions.h"

#include <gtkmm/box.h>

namespace quillory {

Gtk::Widget* makeGlobalUtilityActions(const engine::Ref&, UtilityActionsAxis axis) {
    auto* box = Gtk::manage(new Gtk::Box(axis == UtilityActionsAxis::vertical ? Gtk::ORIENTATION_VERTICAL
                                                                              : Gtk::ORIENTATION_HORIZONTAL));
    box->set_name("global_utility_actions");
    box->show();
    return box;
}

engine::Future<void> openHelpWiki() { co_return; }

}  // namespace quillory

// The application's entry point. The start-up sequence grows here; for now it
// connects the channels to the view and shows an empty root view.
#include "engine/embedding/app_entry.h"

#include <gtkmm.h>

#include <string>

#include "engine/embedding/method_channel.h"
#include "vondi_common/theme/icons/material_icons.h"

int quillory_app_main(FlView* view, int /*argc*/, const char* const* /*argv*/) {
    // The program is a plain GTK application: gtkmm's wrappers need their type table.
    Gtk::Main::init_gtkmm_internals();
    engine::setDefaultBinaryMessenger(fl_view_get_application_messenger(view));
    // Icons draw from the bundled font, whether or not the system has it.
    vondi::registerIconFonts(std::string(fl_engine_project_get_assets_path(fl_view_get_project(view))) + "/fonts");

    auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    root->set_name("root_view");
    root->show();
    gtk_container_add(GTK_CONTAINER(view), GTK_WIDGET(root->gobj()));
    return 0;
}

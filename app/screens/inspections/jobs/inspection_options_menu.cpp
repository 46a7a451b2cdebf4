/*
 * Builds the menu button and its popup once, in the constructor, from the inputs it is handed.
 * Each item takes its name from the key that inspectionJobActionKey gives its action, and
 * activating it runs the matching callback from the inputs. A change of sign-off state or actions
 * therefore needs a new button.
 */
#include "app/screens/inspections/jobs/inspection_options_menu.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

namespace quillory {

std::string inspectionJobActionKey(InspectionJobAction action) {
    switch (action) {
        case InspectionJobAction::share: return "share";
        case InspectionJobAction::createAssessment: return "create_assessment";
        case InspectionJobAction::attach: return "attach";
        case InspectionJobAction::move: return "move";
        case InspectionJobAction::detach: return "detach";
    }
    return "";
}

InspectionOptionsMenu::InspectionOptionsMenu(InspectionOptionsMenuInputs inputs) {
    set_name("inspection_options");
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Site visit options");
    set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("more_vert", 22)));
    vondi::setDocInk(*glyph, inputs.ink);
    add(*glyph);
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    menu->set_name("inspection_options_menu");
    auto item = [menu](const std::string& name, const std::string& label, std::function<void()> run) {
        // Labels are plain text.
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(label);
        entry->set_name(name);
        entry->signal_activate().connect([run = std::move(run)] {
            // An unset callback leaves the item in place and makes choosing it do nothing.
            if (run) run();
        });
        menu->append(*entry);
    };
    if (!inputs.signedOff) item("inspection_options_import_audio", "Import audio file", inputs.onImportAudio);
    for (InspectionJobAction action : inputs.actions) {
        // The move action, for example, gives "inspection_options_move". The action is captured by
        // value because the loop variable is gone when the item is activated.
        item("inspection_options_" + inspectionJobActionKey(action), std::string(inspectionJobActionLabel(action)),
             [run = inputs.onAction, action] {
                 if (run) run(action);
             });
    }
    // The popup is a toplevel of its own, which show_all on the window does not reach, so its
    // items are shown here.
    menu->show_all();
    set_popup(*menu);
}

}  // namespace quillory

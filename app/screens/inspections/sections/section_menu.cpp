/*
 * Builds the popup menu of a section row from one table of choices and later adjusts it to the
 * row's state. The builder gives each entry a name, and the updater finds entries again by those
 * names, so no pointers to them are kept. Choosing an entry only passes its choice to the
 * callback.
 */
#include "app/screens/inspections/sections/section_menu.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <string>

namespace quillory {

namespace {

struct Item {
    SectionMenuChoice choice;
    const char* name;
    const char* label;
};

// Table order is menu order. The names for moving, merging and sensitivity are matched again in
// updateSectionMenu, so a changed name must change there too.
constexpr Item kItems[] = {
    {SectionMenuChoice::rename, "section-menu-rename", "Rename"},
    {SectionMenuChoice::moveUp, "section-menu-move-up", "Move up"},
    {SectionMenuChoice::moveDown, "section-menu-move-down", "Move down"},
    {SectionMenuChoice::duplicate, "section-menu-duplicate", "Duplicate"},
    {SectionMenuChoice::sensitive, "section-menu-sensitive", "Mark sensitive"},
    {SectionMenuChoice::merge, "section-menu-merge", "Merge"},
    {SectionMenuChoice::del, "section-menu-delete", "Delete"},
};

}  // namespace

Gtk::Menu* buildSectionMenu(std::function<void(SectionMenuChoice)> chosen) {
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    for (const Item& item : kItems) {
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(item.label);
        entry->set_name(item.name);
        const SectionMenuChoice choice = item.choice;
        // The callback and the choice are captured by value, because the handler runs long after
        // this call has returned.
        entry->signal_activate().connect([chosen, choice] {
            if (chosen) chosen(choice);
        });
        menu->append(*entry);
    }
    menu->show_all();
    return menu;
}

void updateSectionMenu(Gtk::Menu& menu, const SectionMenuState& state) {
    for (Gtk::Widget* child : menu.get_children()) {
        auto* entry = dynamic_cast<Gtk::MenuItem*>(child);
        if (!entry) continue;
        const std::string name = entry->get_name();
        if (name == "section-menu-move-up") entry->set_sensitive(!state.first);
        if (name == "section-menu-move-down") entry->set_sensitive(!state.last);
        if (name == "section-menu-merge") entry->set_sensitive(!state.alone);
        if (name == "section-menu-sensitive") entry->set_label(state.sensitive ? "Unmark sensitive" : "Mark sensitive");
    }
}

}  // namespace quillory

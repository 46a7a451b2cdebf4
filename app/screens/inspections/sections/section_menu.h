#pragma once

// The menu of one section row: what can be done to the section, in order.

#include <functional>

namespace Gtk {
class Menu;
}

namespace quillory {

enum class SectionMenuChoice { rename, moveUp, moveDown, duplicate, sensitive, merge, del };

struct SectionMenuState {
    bool first = false;
    bool last = false;
    bool sensitive = false;
    // Merging needs another section.
    bool alone = false;
};

// A managed menu whose entries are named "section-menu-rename", "-move-up",
// "-move-down", "-duplicate", "-sensitive", "-merge", "-delete".
Gtk::Menu* buildSectionMenu(std::function<void(SectionMenuChoice)> chosen);
// Brings the labels and which entries can be chosen up to date.
void updateSectionMenu(Gtk::Menu& menu, const SectionMenuState& state);

}  // namespace quillory

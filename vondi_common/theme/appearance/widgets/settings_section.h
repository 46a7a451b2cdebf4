#pragma once

// A titled section of the appearance panel: the title, a 12 gap, the content.

#include <gtkmm/box.h>

#include <string>

namespace vondi {

class SettingsSection : public Gtk::Box {
public:
    // content is added managed or not as the caller made it.
    SettingsSection(const std::string& title, Gtk::Widget& content);
};

}  // namespace vondi

#pragma once

// One tab of a settings screen, as the host hands it to the tabs view.

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

struct SettingsTabDescriptor {
    // Unique within one list: what the host stores and the view reports back.
    std::string id;
    std::string label;
    // A Material icon name, shown in the narrow picker.
    std::string icon;
    // Makes the tab's body, a managed widget, each time the tab comes to be shown.
    std::function<Gtk::Widget*()> builder;
};

}  // namespace vondi

#pragma once

// The side navigation of windows 768 px wide or wider: the destinations, the
// footer with the utility actions, the collapse toggle, the version and the
// account menu. Collapsing to icons only is stored with the appearance
// preferences.

#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

inline constexpr int kSidebarExpandedWidth = 220;
inline constexpr int kSidebarCollapsedWidth = 64;

// Gtk::manage'd and shown; named "navigation_sidebar". location marks the
// selected destination.
Gtk::Widget* makeNavigationSidebar(const engine::Ref& ref, std::string location);

// Moves the selection of a sidebar made by makeNavigationSidebar to a new
// location without rebuilding it (the shell calls this on each route
// change). Does nothing for any other widget.
void setNavigationSidebarLocation(Gtk::Widget& sidebar, std::string location);

// The sidebar's version label text for a width: "Version <v>" from 110 px,
// "v<v>" below; empty for an empty version.
std::string sidebarVersionText(const std::string& version, int width);

}  // namespace quillory

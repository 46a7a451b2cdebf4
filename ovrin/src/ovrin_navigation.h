#pragma once

// The module's navigation pieces that the host's chrome places: the page
// heading, the menu bar of the embedded module and the section list of the
// drawer. For now they show the module location they are given.

#include "ovrin/src/ovrin_config.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace ovrin {

// The heading of the module page at uri (for now the location's path itself).
std::string ovrinHeadingForUri(std::string_view uri);

struct OvrinEmbeddedMenuBarArgs {
    OvrinConfig config{};
    std::string uri{};
    // Compact: without the override and awaiting counters.
    bool compact = false;
    bool mobile = false;
};

// The embedded module's bar, named "ovrin_embedded_menu_bar".
Gtk::Widget* makeOvrinEmbeddedMenuBar(const engine::Ref& ref, OvrinEmbeddedMenuBarArgs args);

struct OvrinNavSectionsArgs {
    OvrinConfig config{};
    std::string uri{};
    // None: "FINANCE" inside the finance module, else "PROJECT MANAGEMENT".
    std::optional<std::string> heading{};
    bool showUtilityLinks = false;
    // The emphasised heading, with the module switch across the whole width.
    bool emphasizedHeading = false;
    // Run after each navigation from the list (a drawer closes itself).
    std::function<void()> afterNavigate{};
};

// The module's sections as drawer entries, named "ovrin_nav_sections"; its
// heading label is "ovrin_nav_sections_heading".
Gtk::Widget* makeOvrinNavSections(const engine::Ref& ref, OvrinNavSectionsArgs args);

// The heading a section list shows without one given.
std::string ovrinDefaultSectionsHeading(const OvrinConfig& config, std::string_view uri);

}  // namespace ovrin

#pragma once

// A screen that is not built yet still sits in the application's frame: the
// side navigation on windows wide enough for it and the app bar with its back
// arrow around the stand-in, so a user can always leave the page.

#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

struct PlaceholderChromeOptions {
    // The location the page was opened at (the bar's page actions, the sidebar's selection).
    std::string location;
    // A public page (a shared record) has no side navigation: its reader may not be signed in.
    bool withNavigation = true;
};

// page itself unless it is a stand-in (a vondi::PageFrame); else the stand-in in
// the frame, Gtk::manage'd and shown, named "placeholder_page".
Gtk::Widget* withPlaceholderChrome(const engine::Ref& ref, Gtk::Widget* page, PlaceholderChromeOptions options);

}  // namespace quillory

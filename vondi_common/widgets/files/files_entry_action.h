#pragma once

// An action of one entry of a file list, and the context menu that offers an
// entry's actions on a secondary click or a long press.

#include "engine/async/subscription.h"

#include <glibmm/refptr.h>
#include <sigc++/trackable.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class GestureLongPress;
class GestureMultiPress;
class Widget;
}  // namespace Gtk

namespace vondi {

struct FilesEntryAction {
    std::string label;
    // A Lucide code point.
    char32_t icon = 0;
    std::function<void()> onSelected;
};

// Asks for the actions when the menu opens; no menu when there are none.
// The menu's items are named "files_entry_action_<index>".
class FilesEntryMenu : public sigc::trackable {
public:
    using Actions = std::function<std::vector<FilesEntryAction>()>;
    FilesEntryMenu(Gtk::Widget& widget, Actions actions);
    ~FilesEntryMenu();
    FilesEntryMenu(const FilesEntryMenu&) = delete;
    FilesEntryMenu& operator=(const FilesEntryMenu&) = delete;

    // Opens the menu; false when there are no actions.
    bool open();
    bool isOpen() const { return open_; }
    void close();
    // Called when a long press opened the menu, so the press's release is no tap.
    void onLongPress(std::function<void()> callback) { longPressed_ = std::move(callback); }

private:
    Gtk::Widget& widget_;
    Actions actions_;
    Glib::RefPtr<Gtk::GestureMultiPress> secondary_;
    Glib::RefPtr<Gtk::GestureLongPress> hold_;
    engine::Subscription popover_;
    std::function<void()> longPressed_;
    bool open_ = false;
};

}  // namespace vondi

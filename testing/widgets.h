#pragma once

#include <gtkmm.h>

#include <string_view>
#include <vector>

namespace testing_support {

// root and every widget under it, depth first: container children including
// internal ones (hidden stack children, notebook pages and tab labels,
// overlays) and popovers attached to a widget (a menu button's, or one whose
// relative-to widget sits in a window).
std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root);

// The first widget whose set_name() is name, or nullptr.
Gtk::Widget* findByName(Gtk::Widget& root, std::string_view name);
std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, std::string_view name);

// The first widget of type W, or nullptr.
template <typename W>
W* findByType(Gtk::Widget& root) {
    for (Gtk::Widget* widget : widgetTree(root)) {
        if (auto* typed = dynamic_cast<W*>(widget)) return typed;
    }
    return nullptr;
}

// The first label whose text (without markup) is text, or nullptr.
Gtk::Label* findLabelByText(Gtk::Widget& root, std::string_view text);

// Emits clicked. Throws std::logic_error when the button (or an ancestor) is
// insensitive, since a user could not click it either.
void click(Gtk::Button& button);
// Clicks the button named name under root; throws std::logic_error when there is none.
void click(Gtk::Widget& root, std::string_view name);

// A primary-button press and release at the middle of widget's own window,
// delivered as the display's events bubble: to the widget that owns the
// window and on up its ancestors until one handles it. The widget must be realized.
void tap(Gtk::Widget& widget);

// Inserts text at the cursor one character at a time, as typing does, so
// every keystroke emits changed. Throws std::logic_error when the entry is
// insensitive or not editable.
void typeInto(Gtk::Entry& entry, std::string_view text);
void typeInto(Gtk::Widget& root, std::string_view name, std::string_view text);

}  // namespace testing_support

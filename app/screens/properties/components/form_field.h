#pragma once

// The labelled text field of the property forms: a label row (leading icon,
// the label, " *" in the error colour when required) over a filled,
// outlined entry showing the hint. Widgets are named from name:
// "<name>" (the column), "<name>_label", "<name>_required", "<name>_entry".

#include <glibmm/refptr.h>

#include <string>

namespace Gtk {
class Box;
class Entry;
class EntryBuffer;
}  // namespace Gtk

namespace quillory {

struct FormFieldOptions {
    std::string name;
    std::string label;
    std::string hint;
    std::string icon;  // a Material icon name
    bool required = false;
};

struct FormField {
    Gtk::Box* column = nullptr;  // managed
    Gtk::Entry* entry = nullptr;
};

// The entry edits controller, which the caller keeps.
FormField makeFormField(const FormFieldOptions& options, const Glib::RefPtr<Gtk::EntryBuffer>& controller);

}  // namespace quillory

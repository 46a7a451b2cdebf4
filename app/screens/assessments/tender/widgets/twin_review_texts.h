#pragma once

// Small pieces the element card, its link editor and the review panel share.

#include <gtkmm/label.h>

#include <cstdio>
#include <string>

namespace quillory {

// A start-aligned label of plain text: what the server or the agent names is never markup.
inline Gtk::Label* plainTextLabel(const std::string& text, const std::string& name = {}) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    if (!name.empty()) label->set_name(name);
    label->set_xalign(0);
    return label;
}

// Exactly two decimals, in every locale's "C" form.
inline std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace quillory

#pragma once

// The plain label the element card, its link editor and the review panel share.

#include "app/screens/assessments/tender/widgets/twin_review_format.h"

#include <gtkmm/label.h>

#include <string>

namespace quillory {

// The program has another plainTextLabel(name, text) of the same signature
// (named_stand_in.h): a namespace of its own keeps the linker from taking that
// one for this one, which swapped the texts and names of these labels.
inline namespace twin_texts {

// A start-aligned label of plain text: what the server or the agent names is never markup.
inline Gtk::Label* plainTextLabel(const std::string& text, const std::string& name = {}) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    if (!name.empty()) label->set_name(name);
    label->set_xalign(0);
    return label;
}

}  // namespace twin_texts

}  // namespace quillory

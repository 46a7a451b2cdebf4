#pragma once

// A left-aligned label whose text is shown as given, never read as markup:
// for names and texts that come from records.

#include <string>

namespace Gtk {
class Label;
}

namespace vondi {

// Managed; named name.
Gtk::Label* plainLabel(const std::string& text, const std::string& name);

// A plain label of up to `lines` lines, cut with an ellipsis, that wraps
// only between words: while a word is wider than the label, it shows one
// line cut with an ellipsis instead of breaking the word ("Bedroo…", never
// "Bedr" over "oo…"). Managed.
Gtk::Label* wholeWordLabel(const std::string& text, const std::string& name, int lines);

}  // namespace vondi

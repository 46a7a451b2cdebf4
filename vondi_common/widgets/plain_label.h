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

}  // namespace vondi

/*
 * Stacks a start-aligned heading above the caller's content in a vertical box; neither expands, so
 * spare height stays below them.
 */
#include "vondi_common/theme/appearance/widgets/settings_section.h"

#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <gtkmm/label.h>

namespace vondi {

SettingsSection::SettingsSection(const std::string& title, Gtk::Widget& content)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_halign(Gtk::ALIGN_FILL);
    auto* heading = appearance::makeText(title, "titleMedium", 600);
    heading->set_halign(Gtk::ALIGN_START);
    pack_start(*heading, false, false);
    pack_start(content, false, false);
}

}  // namespace vondi

/*
 * Offers the theme modes as a group of three radio buttons and reports the one the user picks. The
 * toggled handlers call back with the mode bound to their button, while setMode() activates a
 * button with updating_ set so that nothing is reported. Each size allocation picks a row or a
 * column from the width.
 */
#include "vondi_common/theme/appearance/widgets/theme_mode_selector.h"

#include <utility>

namespace vondi {

ThemeModeSelector::ThemeModeSelector(ThemeMode mode, std::function<void(ThemeMode)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), light_("Light"), dark_("Dark"), system_("System"),
      onChanged_(std::move(onChanged)) {
    set_homogeneous(true);
    // Sharing a group makes the tiles exclusive, so one choice toggles two buttons: the new one on
    // and the old one off.
    dark_.join_group(light_);
    system_.join_group(light_);
    for (auto [button, value, name] : {std::tuple{&light_, ThemeMode::light, "theme_mode_light"},
                                       std::tuple{&dark_, ThemeMode::dark, "theme_mode_dark"},
                                       std::tuple{&system_, ThemeMode::system, "theme_mode_system"}}) {
        button->set_name(name);
        pack_start(*button, true, true);
        button->signal_toggled().connect([this, button = button, value = value] {
            // Only the tile that became chosen reports; a cleared one says nothing.
            if (updating_ || !button->get_active()) return;
            if (onChanged_) onChanged_(value);
        });
    }
    setMode(mode);
}

void ThemeModeSelector::setMode(ThemeMode mode) {
    updating_ = true;
    (mode == ThemeMode::light ? light_ : mode == ThemeMode::dark ? dark_ : system_).set_active(true);
    updating_ = false;
}

void ThemeModeSelector::on_size_allocate(Gtk::Allocation& allocation) {
    // At 600 the tiles form a row, at 599 a column. The orientation is set before the base class
    // lays out the children, so this pass already uses it.
    const auto wanted = allocation.get_width() >= kRowWidth ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL;
    // The width decides the layout; the new height is asked for on the next pass.
    if (get_orientation() != wanted) set_orientation(wanted);
    Gtk::Box::on_size_allocate(allocation);
}

}  // namespace vondi

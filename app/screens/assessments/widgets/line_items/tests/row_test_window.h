#pragma once

// Where the row tests show their rows: a column in a window, under the light material theme
// with the icon font.

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <optional>

namespace quillory::row_test_window {

// The light material theme, with the icon font registered where the run names its folder.
inline vondi::AppThemeData lightTheme() {
    if (const char* fonts = std::getenv("QUILLORY_FONTS_DIR")) vondi::registerIconFonts(fonts);
    return vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
}

// An empty column under the theme, put in the window (not yet shown).
inline Gtk::Box& themedColumn(Gtk::Window& window, const vondi::AppThemeData& theme) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    vondi::provideAppTheme(*column, theme);
    window.add(*column);
    return *column;
}

}  // namespace quillory::row_test_window

#pragma once

// For the demos only: the product's default theme, light or dark from
// DEMO_DARK=1, installed on the screen as the shell installs it.

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/settings.h>

#include <cstdlib>

namespace appearance_demo {

inline bool demoIsDark() {
    const char* dark = std::getenv("DEMO_DARK");
    return dark && *dark == '1';
}

inline void applyDemoBrightness() {
    const bool dark = demoIsDark();
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    vondi::installAppTheme(vondi::AppTheme::build(std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light,
                                                  vondi::AppStyle::cupertino, 1.0));
}

inline int demoSeconds(int fallback) {
    const char* seconds = std::getenv("DEMO_SECONDS");
    return seconds ? std::atoi(seconds) : fallback;
}

}  // namespace appearance_demo

#pragma once

// For the demos only: light or dark, from DEMO_DARK=1. GTK's own widgets
// follow the dark variant; the colour-role classes get a sheet from the
// colour scheme of the product's default seed (the generated theme
// stylesheet takes this over once it lands).

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/theme_roles.h"

#include <fmt/format.h>
#include <gtkmm/settings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace appearance_demo {

inline std::string cssColor(std::uint32_t argb) { return fmt::format("#{:06x}", argb & 0xFFFFFFu); }

inline bool demoIsDark() {
    const char* dark = std::getenv("DEMO_DARK");
    return dark && *dark == '1';
}

inline void applyDemoBrightness() {
    const bool dark = demoIsDark();
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    const vondi::ColorScheme s = vondi::tonalSpotScheme(0xFF39BF97u, dark);
    const std::string css = fmt::format(
        ".theme-primary-container {{ background-color: {}; color: {}; }}\n"
        ".theme-secondary-container {{ background-color: {}; color: {}; }}\n"
        ".theme-tertiary-container {{ background-color: {}; color: {}; }}\n"
        ".theme-error-container {{ background-color: {}; color: {}; }}\n"
        ".theme-surface-container {{ background-color: {}; }}\n"
        ".theme-surface-container-high {{ background-color: {}; }}\n"
        ".theme-on-surface-variant {{ color: {}; }}\n"
        ".theme-error {{ color: {}; }}\n"
        ".theme-error-fill {{ background-color: {}; color: {}; }}\n"
        ".theme-primary {{ color: {}; }}\n"
        ".theme-outline {{ color: {}; }}\n"
        ".theme-surface {{ background-color: {}; color: {}; }}\n"
        ".theme-surface-container-highest {{ background-color: {}; }}\n",
        cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer), cssColor(s.secondaryContainer),
        cssColor(s.onSecondaryContainer), cssColor(s.tertiaryContainer), cssColor(s.onTertiaryContainer),
        cssColor(s.errorContainer), cssColor(s.onErrorContainer), cssColor(s.surfaceContainer),
        cssColor(s.surfaceContainerHigh), cssColor(s.onSurfaceVariant), cssColor(dark ? 0xFFFFB4ABu : 0xFFBA1A1Au),
        cssColor(dark ? 0xFFFFB4ABu : 0xFFBA1A1Au), cssColor(dark ? 0xFF690005u : 0xFFFFFFFFu), cssColor(s.primary),
        cssColor(s.outline), cssColor(s.surface), cssColor(s.onSurface), cssColor(s.surfaceContainerHighest));
    vondi::setThemeRoleStylesheet(css.c_str());
}

inline int demoSeconds(int fallback) {
    const char* seconds = std::getenv("DEMO_SECONDS");
    return seconds ? std::atoi(seconds) : fallback;
}

}  // namespace appearance_demo

#pragma once

// The preferred brightness, stored by its value name.

#include <string_view>

namespace vondi {

enum class ThemeMode { light, dark, system };

constexpr std::string_view themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light: return "light";
    case ThemeMode::dark: return "dark";
    case ThemeMode::system: return "system";
    }
    return "system";
}

// "light" and "dark" exactly; any other text is system.
constexpr ThemeMode themeModeFromName(std::string_view name) {
    if (name == "light") return ThemeMode::light;
    if (name == "dark") return ThemeMode::dark;
    return ThemeMode::system;
}

}  // namespace vondi

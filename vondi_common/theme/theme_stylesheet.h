#pragma once

// The theme as one GTK CSS stylesheet: every GTK widget with a counterpart in
// the theme's component settings, the text roles as classes, the colour
// roles of theme_roles.h and, screen-wide, GTK's named colours
// (@theme_base_color, @borders …). Everything else stays typed in AppThemeData.

#include <string>
#include <string_view>

namespace vondi {

struct AppThemeData;

// With an empty scopeClass the sheet is for the whole screen; otherwise every
// rule is limited to the root carrying that style class and its subtree
// (menus, popovers and tooltips are toplevels outside any subtree, so only the
// screen-wide sheet styles them).
std::string themeStylesheet(const AppThemeData& theme, std::string_view scopeClass = {});

// Only the colour-role classes, for setThemeRoleStylesheet.
std::string themeRoleStylesheet(const AppThemeData& theme, std::string_view scopeClass = {});

// The CSS class of a text role: "text-headline-large", "text-body-medium" …
// ("mono" for AppTheme::monoStyle).
std::string textRoleClass(std::string_view role);

}  // namespace vondi

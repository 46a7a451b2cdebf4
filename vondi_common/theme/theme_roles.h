#pragma once

// Colours are named by theme role: a widget carries one style class per role
// and the stylesheet decides the colours. Until the generated theme stylesheet
// is installed, a default one serves.

typedef struct _GtkWidget GtkWidget;

namespace vondi {

enum class ThemeRole {
    primaryContainer,    // background and its on-colour
    secondaryContainer,
    tertiaryContainer,
    errorContainer,
    surfaceContainer,
    surfaceContainerHigh,
    onSurfaceVariant,    // muted text
    error,               // error text
    errorFill,           // the error colour as a background, with its on-colour
    primary,             // the primary colour as text, icon or stroke colour
    outline,             // borders, as the text colour
    surface,             // the surface as a background, with its on-colour
    surfaceContainerHighest,
};

// The last role: walks over every role end here, so a new role goes after it
// and moves this.
inline constexpr ThemeRole kLastThemeRole = ThemeRole::surfaceContainerHighest;

// The style class of a role, e.g. "theme-error-container".
const char* themeRoleClass(ThemeRole role);

// Adds the role's class to the widget and makes sure a stylesheet naming it
// applies (the default one until the theme installs its own).
void applyThemeRole(GtkWidget* widget, ThemeRole role);

// The default stylesheet's text (for tests and the theme's replacement).
const char* defaultThemeRoleStylesheet();

// Replaces the default stylesheet for every widget styled through
// applyThemeRole from now on and for those already styled.
void setThemeRoleStylesheet(const char* css);

}  // namespace vondi

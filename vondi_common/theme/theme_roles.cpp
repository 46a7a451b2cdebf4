/*
 * Gives widgets their colours through one style class per theme role and one GTK provider that
 * defines those classes. applyThemeRole makes sure the provider exists and then adds the class;
 * setThemeRoleStylesheet swaps the provider's text, which recolours widgets that already carry a
 * class. The provider and the copy of its text change together, so the copy can tell when a new
 * sheet is the same. Both are plain globals without a lock, to be used from the GTK thread.
 */
#include "vondi_common/theme/theme_roles.h"

#include <gtk/gtk.h>

#include <string>

namespace vondi {

namespace {

// The class names must match those of themeRoleClass. A rule that sets one property leaves the
// other to whatever surrounds the widget.
constexpr const char* kDefaultCss =
    ".theme-primary-container { background-color: #d6e3ff; color: #001b3e; }\n"
    ".theme-secondary-container { background-color: #dae2f9; color: #131c2b; }\n"
    ".theme-tertiary-container { background-color: #fad8fd; color: #28132e; }\n"
    ".theme-error-container { background-color: #ffdad6; color: #410002; }\n"
    ".theme-surface-container { background-color: #ededf4; }\n"
    ".theme-surface-container-high { background-color: #e7e8ee; }\n"
    ".theme-on-surface-variant { color: #44474e; }\n"
    ".theme-error { color: #ba1a1a; }\n"
    ".theme-error-fill { background-color: #ba1a1a; color: #ffffff; }\n"
    ".theme-primary { color: #415f91; }\n"
    ".theme-outline { color: #74777f; }\n"
    ".theme-surface { background-color: #f9f9ff; color: #191c20; }\n"
    ".theme-surface-container-highest { background-color: #e2e2e9; }\n";

// One provider for the whole program, installed on the default screen the
// first time a role or a sheet is applied; replacing its text restyles every
// widget. A sheet set first is its first text: no default parsed to be replaced.
GtkCssProvider* rolesProvider = nullptr;

// The sheet the provider holds: the same one again would restyle every widget for nothing.
std::string& heldSheet() {
    // Allocated and not deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static auto* held = new std::string();
    return *held;
}

// firstCss counts only on the call that creates the provider; later calls return the existing one
// and ignore it.
GtkCssProvider* roleProvider(const char* firstCss = kDefaultCss) {
    if (!rolesProvider) {
        rolesProvider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(rolesProvider, firstCss, -1, nullptr);
        heldSheet() = firstCss;
        // Without a default screen the provider is still created and filled, just not attached.
        if (GdkScreen* screen = gdk_screen_get_default()) {
            gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(rolesProvider),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }
    return rolesProvider;
}

}  // namespace

const char* themeRoleClass(ThemeRole role) {
    // There is no default case, so a compiler that checks switches over enums can point out a role
    // without a class.
    switch (role) {
        case ThemeRole::primaryContainer: return "theme-primary-container";
        case ThemeRole::secondaryContainer: return "theme-secondary-container";
        case ThemeRole::tertiaryContainer: return "theme-tertiary-container";
        case ThemeRole::errorContainer: return "theme-error-container";
        case ThemeRole::surfaceContainer: return "theme-surface-container";
        case ThemeRole::surfaceContainerHigh: return "theme-surface-container-high";
        case ThemeRole::onSurfaceVariant: return "theme-on-surface-variant";
        case ThemeRole::error: return "theme-error";
        case ThemeRole::errorFill: return "theme-error-fill";
        case ThemeRole::primary: return "theme-primary";
        case ThemeRole::outline: return "theme-outline";
        case ThemeRole::surface: return "theme-surface";
        case ThemeRole::surfaceContainerHighest: return "theme-surface-container-highest";
    }
    return "";
}

void applyThemeRole(GtkWidget* widget, ThemeRole role) {
    // Comes first, so that the class already has a rule when the widget gets it.
    roleProvider();
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), themeRoleClass(role));
}

const char* defaultThemeRoleStylesheet() { return kDefaultCss; }

void setThemeRoleStylesheet(const char* css) {
    if (!rolesProvider) {
        // The new provider is filled with css directly, so there is nothing left to load.
        roleProvider(css);
        return;
    }
    // Compares the text, not the pointer; css must not be null.
    if (heldSheet() == css) return;
    gtk_css_provider_load_from_data(rolesProvider, css, -1, nullptr);
    heldSheet() = css;
}

}  // namespace vondi

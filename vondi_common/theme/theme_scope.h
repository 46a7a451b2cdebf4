#pragma once

// The theme as a value scoped to a widget subtree, the getters screens read
// through it, and the stylesheets that make GTK draw it.

#include "engine/async/subscription.h"
#include "vondi_common/theme/app_theme.h"

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

class AppDecorations;

// Provides theme on root's subtree. Listeners hear of it only when it differs
// (by value) from the theme root provided before.
void provideAppTheme(Gtk::Widget& root, const AppThemeData& theme);

// The nearest provided theme at or above widget; without one, that of the
// innermost AppThemeForNewWidgets, else the default theme (no seed, light,
// cupertino, factor 1).
const AppThemeData& appThemeOf(const Gtk::Widget& widget);

// While one lives, widgets outside every provided theme (made, not yet
// packed) read theme instead of the default: a view makes its children in
// the theme of the window it is in. The innermost one counts.
class AppThemeForNewWidgets {
public:
    explicit AppThemeForNewWidgets(const AppThemeData& theme);
    ~AppThemeForNewWidgets();
    AppThemeForNewWidgets(const AppThemeForNewWidgets&) = delete;
    AppThemeForNewWidgets& operator=(const AppThemeForNewWidgets&) = delete;

private:
    AppThemeData theme_;
    const AppThemeData* previous_;
};

// Calls back with the nearest provider's new theme; nothing when none is provided.
engine::Subscription listenAppTheme(const Gtk::Widget& widget, std::function<void(const AppThemeData&)> callback);

AppSemanticColors semanticColors(const Gtk::Widget& widget);
AppAgentUiColors agentUiColors(const Gtk::Widget& widget);
std::shared_ptr<const AppDecorations> dec(const Gtk::Widget& widget);

// Makes theme the screen's look: its stylesheet on the default screen and the
// colour-role classes restyled. Replaces what an earlier call installed.
void installAppTheme(const AppThemeData& theme);

// Gives root's subtree its own theme: the style class on root, a sheet scoped
// to it on the default screen, and the scoped value. The class names one
// subtree; calling again with it replaces the sheet.
void applyScopedAppTheme(Gtk::Widget& root, const AppThemeData& theme, const std::string& styleClass);

// Only the screen-wide sheet of applyScopedAppTheme, for a subtree still to come: added while
// the widgets it will style have no styles yet, it restyles none of the screen's.
void loadScopedAppTheme(const AppThemeData& theme, const std::string& styleClass);

// Gives widget (its subnodes included) a stylesheet of its own under the
// given slot; a later call with the same slot replaces it.
void setOwnStylesheet(Gtk::Widget& widget, const char* slot, const std::string& css);

// Gives widget the sheet of css under slot, replacing the one it had there;
// empty css takes it away. One parsed provider serves every widget given the
// same text, so many alike widgets cost one parse.
void setSharedStylesheet(Gtk::Widget& widget, const char* slot, const std::string& css);

}  // namespace vondi

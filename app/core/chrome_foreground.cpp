/*
 * Picks one of two fixed text colours for a gradient by handing both to a contrast helper, taking
 * the gradient from the widget's chrome scope or else from the default preferences.
 */
#include "app/core/chrome_foreground.h"

#include "app/core/app_ui_preferences.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/theme/color/contrast.h"

namespace quillory {

namespace {

constexpr vondi::Argb kChromeLight = 0xFFFFFFFFu;
constexpr vondi::Argb kChromeDark = 0xFF1A1C1Cu;

}  // namespace

vondi::Argb chromeForegroundOn(const vondi::LinearGradient& gradient) {
    // With no colours to compare against, white is used.
    if (gradient.colors.empty()) return kChromeLight;
    return vondi::mostReadableOn(gradient.colors, {kChromeLight, kChromeDark});
}

vondi::Argb chromeForeground(const Gtk::Widget& widget) {
    if (const auto* scope = vondi::AppChromeScope::maybeOf(widget)) return chromeForegroundOn(scope->gradient);
    return chromeForegroundOn(getActiveGradient(AppUIPreferences::defaults()));
}

}  // namespace quillory

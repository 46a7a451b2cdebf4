#include "app/core/app_ui_preferences.h"

#include "engine/state/keys.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/theme/app_theme.h"

#include <functional>
#include <string>

namespace quillory {

AppUIPreferences AppUIPreferences::copyWith(const Changes& changes, std::optional<bool> sidebarIconsOnly) const {
    AppUIPreferences out = *this;
    out.applyChanges(changes);
    if (sidebarIconsOnly) out.showSidebarIconsOnly = *sidebarIconsOnly;
    return out;
}

vondi::Json AppUIPreferences::toJson() const {
    vondi::Json out = vondi::Json::object();
    writeBaseFields(out);
    out["compactMode"] = compactMode;
    out["showSidebarIconsOnly"] = showSidebarIconsOnly;
    out["autoHideSidebar"] = autoHideSidebar;
    out["defaultView"] = defaultView;
    out["fontSize"] = fontSize;
    out["highContrastMode"] = highContrastMode;
    out["reduceMotion"] = reduceMotion;
    out["enableKeyboardShortcuts"] = enableKeyboardShortcuts;
    out["personaTheme"] = personaTheme;
    return out;
}

AppUIPreferences AppUIPreferences::fromJson(const vondi::Json& json) {
    AppUIPreferences out;
    out.readBaseFields(json);
    out.compactMode = vondi::optionalBool(json, "compactMode").value_or(false);
    out.showSidebarIconsOnly = vondi::optionalBool(json, "showSidebarIconsOnly").value_or(false);
    out.autoHideSidebar = vondi::optionalBool(json, "autoHideSidebar").value_or(true);
    out.defaultView = vondi::optionalText(json, "defaultView").value_or("dashboard");
    out.fontSize = vondi::optionalDouble(json, "fontSize").value_or(16.0);
    out.highContrastMode = vondi::optionalBool(json, "highContrastMode").value_or(false);
    out.reduceMotion = vondi::optionalBool(json, "reduceMotion").value_or(false);
    out.enableKeyboardShortcuts = vondi::optionalBool(json, "enableKeyboardShortcuts").value_or(true);
    out.personaTheme = vondi::optionalText(json, "personaTheme").value_or("teal");
    return out;
}

std::size_t AppUIPreferences::hash() const {
    std::size_t seed = UIPreferencesBase::hash();
    for (bool flag : {compactMode, showSidebarIconsOnly, autoHideSidebar, highContrastMode, reduceMotion,
                      enableKeyboardShortcuts}) {
        engine::hashCombine(seed, flag);
    }
    engine::hashCombine(seed, std::hash<std::string>{}(defaultView));
    engine::hashCombine(seed, std::hash<double>{}(fontSize));
    engine::hashCombine(seed, std::hash<std::string>{}(personaTheme));
    return seed;
}

AppUIPreferences AppUIPreferences::defaults() { return AppUIPreferences(); }

vondi::LinearGradient getActiveGradient(const AppUIPreferences& preferences) {
    if (preferences.useGradient && preferences.gradientConfig && preferences.gradientConfig->isValid()) {
        return preferences.gradientConfig->toLinearGradient();
    }
    const auto header = vondi::AppTheme::getHeaderGradientFromColor(preferences.accentColor);
    return vondi::LinearGradient{vondi::Alignment::topCenter(), vondi::Alignment::bottomCenter(),
                                 {header[0], header[1]}, std::nullopt};
}

}  // namespace quillory

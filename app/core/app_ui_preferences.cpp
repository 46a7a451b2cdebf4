/*
 * Turns the appearance record into JSON, a hash and log text, reads it back from JSON, and derives
 * the text scale and the chrome's gradient from it. toJson and fromJson depend on the same key
 * strings: a key renamed on one side alone would make the stored value fall back to its default.
 * The fallbacks in fromJson repeat the member initialisers of the struct, so the two places have
 * to change together.
 */
#include "app/core/app_ui_preferences.h"

#include "engine/state/keys.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/theme/app_theme.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace quillory {

// Starting from a full copy keeps the fields that the changes leave out. The optional flag tells
// "not given" from an explicit false, so a caller can switch the sidebar setting off.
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
    // The constructor has already put the product's accent into the record before the base fields
    // are read.
    out.readBaseFields(json);
    out.compactMode = vondi::optionalBool(json, "compactMode").value_or(false);
    out.showSidebarIconsOnly = vondi::optionalBool(json, "showSidebarIconsOnly").value_or(false);
    // A missing key means true here, unlike for compactMode above, so a record stored without it
    // still hides the sidebar.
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
    // Hashes only fields that equality also compares, so equal records hash alike. A field that
    // operator== ignored would break this rule.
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

namespace {

const char* flagText(bool flag) { return flag ? "true" : "false"; }

// The shortest text that reads back as the same number, with ".0" on whole numbers.
std::string realText(double value) {
    // The shortest form of a double needs at most 24 characters, so the buffer has room to spare.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // 16.0 is written as "16" and becomes "16.0"; 14.5 and 1e+30 already hold a mark and stay. The
    // finite test keeps "inf" and "nan" from gaining a suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string toString(const AppUIPreferences& p) {
    char accent[16];
    // Eight padded digits, the prefix and the closing null take 11 of the 16 bytes.
    std::snprintf(accent, sizeof accent, "0x%08x", p.accentColor);
    return std::string("AppUIPreferences(compactMode: ") + flagText(p.compactMode) +
           ", showSidebarIconsOnly: " + flagText(p.showSidebarIconsOnly) +
           ", autoHideSidebar: " + flagText(p.autoHideSidebar) + ", defaultView: " + p.defaultView +
           ", fontSize: " + realText(p.fontSize) + ", highContrastMode: " + flagText(p.highContrastMode) +
           ", reduceMotion: " + flagText(p.reduceMotion) +
           ", enableKeyboardShortcuts: " + flagText(p.enableKeyboardShortcuts) + ", accentColor: " + accent +
           ", themeMode: " + std::string(vondi::themeModeName(p.themeMode)) + ", personaTheme: " + p.personaTheme +
           ", useGradient: " + flagText(p.useGradient) +
           ", gradientConfig: " + (p.gradientConfig ? p.gradientConfig->toJson().dump() : std::string("null")) +
           ", preferSpeechInput: " + flagText(p.preferSpeechInput.value_or(false)) + ")";
}

// Size 16 gives 1.0 and size 20 gives 1.25. The value is not clamped here.
double textScaleOf(const AppUIPreferences& preferences) { return preferences.fontSize / 16.0; }

vondi::LinearGradient getActiveGradient(const AppUIPreferences& preferences) {
    // Presence is tested before isValid dereferences the config. Gradient mode with a missing or
    // invalid config falls through to the accent's colours.
    if (preferences.useGradient && preferences.gradientConfig && preferences.gradientConfig->isValid()) {
        return preferences.gradientConfig->toLinearGradient();
    }
    const auto header = vondi::AppTheme::getHeaderGradientFromColor(preferences.accentColor);
    return vondi::LinearGradient{vondi::Alignment::topCenter(), vondi::Alignment::bottomCenter(),
                                 {header[0], header[1]}, std::nullopt};
}

}  // namespace quillory

#include "app/core/app_ui_preferences.h"

#include "vondi_common/models/json_read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace quillory {

namespace {

// The theme's header colours of an accent: its HSL lightness times 0.6, then
// times 0.8; hue, saturation and opacity kept, rounded to 8 bits a channel.
// The theme builder's getHeaderGradientFromColor replaces this once it lands.
std::array<std::uint32_t, 2> headerColorsOf(std::uint32_t argb) {
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double chroma = maxC - minC;
    const double lightness = (maxC + minC) / 2;
    double hue = 0;
    if (chroma > 0) {
        if (maxC == r) {
            hue = 60 * std::fmod((g - b) / chroma, 6);
        } else if (maxC == g) {
            hue = 60 * ((b - r) / chroma + 2);
        } else {
            hue = 60 * ((r - g) / chroma + 4);
        }
    }
    if (hue < 0) hue += 360;
    const double saturation = (lightness == 0 || lightness == 1) ? 0 : chroma / (1 - std::fabs(2 * lightness - 1));
    auto fromHsl = [&](double l) {
        l = std::clamp(l, 0.0, 1.0);
        const double c = (1 - std::fabs(2 * l - 1)) * saturation;
        const double x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
        const double m = l - c / 2;
        double rr = 0, gg = 0, bb = 0;
        if (hue < 60) { rr = c; gg = x; }
        else if (hue < 120) { rr = x; gg = c; }
        else if (hue < 180) { gg = c; bb = x; }
        else if (hue < 240) { gg = x; bb = c; }
        else if (hue < 300) { rr = x; bb = c; }
        else { rr = c; bb = x; }
        auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        return (argb & 0xFF000000u) | (byte(rr + m) << 16) | (byte(gg + m) << 8) | byte(bb + m);
    };
    return {fromHsl(lightness * 0.6), fromHsl(lightness * 0.8)};
}

}  // namespace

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
    out.readBaseFields(json, 0xFF39BF97u);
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
        vondi::combineHashes(seed, flag);
    }
    vondi::combineHashes(seed, std::hash<std::string>{}(defaultView));
    vondi::combineHashes(seed, std::hash<double>{}(fontSize));
    vondi::combineHashes(seed, std::hash<std::string>{}(personaTheme));
    return seed;
}

AppUIPreferences AppUIPreferences::defaults() { return AppUIPreferences(); }

vondi::LinearGradient getActiveGradient(const AppUIPreferences& preferences) {
    if (preferences.useGradient && preferences.gradientConfig && preferences.gradientConfig->isValid()) {
        return preferences.gradientConfig->toLinearGradient();
    }
    const auto header = headerColorsOf(preferences.accentColor);
    return vondi::LinearGradient{vondi::Alignment::topCenter(), vondi::Alignment::bottomCenter(),
                                 {header[0], header[1]}, std::nullopt};
}

}  // namespace quillory

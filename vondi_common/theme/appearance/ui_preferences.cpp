/*
 * Converts the appearance record to and from JSON, applies partial changes to it and picks the
 * accent colour in effect. The protected base-field methods do the work on an existing object, and
 * the public ones wrap them around a fresh copy or record. Stored text passes through the bounded
 * parser first; its object can then be given to fromJson.
 */
#include "vondi_common/theme/appearance/ui_preferences.h"

#include "engine/state/keys.h"
#include "vondi_common/models/json_read.h"

#include <string>

namespace vondi {

namespace {

// A real record is a few hundred bytes; these bounds only keep hostile or
// corrupt files from costing memory and stack.
constexpr std::size_t kStoredTextLimit = 64 * 1024;
constexpr int kStoredDepthLimit = 16;
constexpr std::size_t kStoredKeysLimit = 256;

}  // namespace

std::uint32_t UIPreferencesBase::effectiveAccentColor() const {
    // Sunset Glow in gradient mode gives 0xFFFF6B6B. With the mode off, or with no colours to take
    // from, accentColor is used even if a gradient is still held.
    if (useGradient && gradientConfig && !gradientConfig->colors.empty()) return gradientConfig->colors.front();
    return accentColor;
}

void UIPreferencesBase::applyChanges(const Changes& changes) {
    if (changes.accentColor) accentColor = *changes.accentColor;
    if (changes.themeMode) themeMode = *changes.themeMode;
    if (changes.useGradient) useGradient = *changes.useGradient;
    if (changes.gradientConfig) gradientConfig = changes.gradientConfig;
    if (changes.appStyle) appStyle = *changes.appStyle;
}

// The speech preference has no entry in Changes, so the copy carries it over untouched.
UIPreferencesBase UIPreferencesBase::copyWith(const Changes& changes) const {
    UIPreferencesBase out = *this;
    out.applyChanges(changes);
    return out;
}

void UIPreferencesBase::writeBaseFields(Json& out) const {
    // The wider signed type keeps opaque colours positive: 0xFF009688 is written as 4278228616,
    // which does not fit in 32 signed bits.
    out["accentColor"] = static_cast<std::int64_t>(accentColor);
    out["themeMode"] = std::string(themeModeName(themeMode));
    out["useGradient"] = useGradient;
    out["gradientConfig"] = gradientConfig ? gradientConfig->toJson() : Json();
    out["preferSpeechInput"] = preferSpeechInput ? Json(*preferSpeechInput) : Json();
    out["appStyle"] = std::string(appStyleName(appStyle));
}

// A wrong type can throw after earlier fields were already assigned. fromJson fills a local
// record, so its caller never sees a half-read one.
void UIPreferencesBase::readBaseFields(const Json& json) {
    requireObject(json, "UIPreferences");
    const Json* accent = presentMember(json, "accentColor");
    if (accent) accentColor = readStoredColor(*accent, "accentColor");
    const auto mode = optionalText(json, "themeMode");
    themeMode = mode ? themeModeFromName(*mode) : ThemeMode::system;
    useGradient = optionalBool(json, "useGradient").value_or(false);
    gradientConfig = readObject(json, "gradientConfig", [](const Json& g) { return GradientConfig::fromJson(g); });
    preferSpeechInput = optionalBool(json, "preferSpeechInput");
    // "apple" and unknown names are the fallback style.
    const auto style = optionalText(json, "appStyle");
    appStyle = style ? appStyleFromName(*style).value_or(AppStyle::cupertino) : AppStyle::cupertino;
}

Json UIPreferencesBase::toJson() const {
    Json out = Json::object();
    writeBaseFields(out);
    return out;
}

UIPreferencesBase UIPreferencesBase::fromJson(const Json& json) {
    UIPreferencesBase out;
    out.readBaseFields(json);
    return out;
}

std::size_t UIPreferencesBase::hash() const {
    std::size_t seed = 0;
    engine::hashCombine(seed, accentColor);
    engine::hashCombine(seed, static_cast<std::size_t>(themeMode));
    engine::hashCombine(seed, useGradient);
    engine::hashCombine(seed, gradientConfig ? gradientConfig->hash() : 0);
    // Keeps the three states apart: none is 0, false is 1 and true is 2.
    engine::hashCombine(seed, preferSpeechInput ? (*preferSpeechInput ? 2 : 1) : 0);
    engine::hashCombine(seed, static_cast<std::size_t>(appStyle));
    return seed;
}

UIPreferencesBase UIPreferencesBase::defaultPreferences() {
    UIPreferencesBase out;
    out.useGradient = true;
    out.gradientConfig = GradientPresets::sunsetGlow();
    return out;
}

std::optional<Json> parseStoredPreferences(std::string_view text) {
    // Checked before parsing, so oversized text costs no parse; exactly 65536 bytes still pass.
    if (text.size() > kStoredTextLimit) return std::nullopt;
    std::optional<Json> parsed = parseBoundedJson(text, kStoredDepthLimit, kStoredKeysLimit);
    // Valid JSON such as [] or 3 is refused too, because the record is read by key.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace vondi

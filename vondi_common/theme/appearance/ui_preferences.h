#pragma once

// The appearance record stored under "ui_preferences": the six base fields
// that the product and the module share.

#include "vondi_common/theme/appearance/gradient_config.h"
#include "vondi_common/theme/appearance/theme_mode.h"
#include "vondi_common/theme/tokens/app_style.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vondi {

// The preferences store key of the appearance record.
inline constexpr std::string_view kUiPreferencesKey = "ui_preferences";

struct UIPreferencesBase {
    std::uint32_t accentColor = 0xFF009688u;
    ThemeMode themeMode = ThemeMode::system;
    bool useGradient = false;
    std::optional<GradientConfig> gradientConfig;
    // Read as false when none; nothing here changes it.
    std::optional<bool> preferSpeechInput;
    AppStyle appStyle = AppStyle::cupertino;

    // The gradient's first colour in gradient mode (when it has one), else accentColor.
    std::uint32_t effectiveAccentColor() const;

    // Absent arguments keep the current value, so a gradient cannot be removed here.
    struct Changes {
        std::optional<std::uint32_t> accentColor;
        std::optional<ThemeMode> themeMode;
        std::optional<bool> useGradient;
        std::optional<GradientConfig> gradientConfig;
        std::optional<AppStyle> appStyle;
    };
    UIPreferencesBase copyWith(const Changes& changes) const;

    // The six keys, always and in order; absent values as null.
    Json toJson() const;
    // Throws TypeError on a value of the wrong type; a missing accent is 0xFF009688.
    static UIPreferencesBase fromJson(const Json& json);

    friend bool operator==(const UIPreferencesBase&, const UIPreferencesBase&) = default;
    std::size_t hash() const;

    // The module's default record: gradient mode on with Sunset Glow.
    static UIPreferencesBase defaultPreferences();

protected:
    // What the product's record shares with this one.
    void applyChanges(const Changes& changes);
    void writeBaseFields(Json& out) const;
    // A missing accent keeps the record's own default.
    void readBaseFields(const Json& json);
};

// The stored text as a JSON object, or none when it is not one: text that is
// not JSON, nested too deeply, too long or holding too many keys counts as
// unreadable (the controllers then use their default record).
std::optional<Json> parseStoredPreferences(std::string_view text);

}  // namespace vondi

#pragma once

// The product's appearance record: the six shared fields and the product's
// nine display options, stored together under "ui_preferences".

#include "vondi_common/theme/appearance/linear_gradient.h"
#include "vondi_common/theme/appearance/ui_preferences.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quillory {

struct AppUIPreferences : vondi::UIPreferencesBase {
    bool compactMode = false;
    bool showSidebarIconsOnly = false;
    bool autoHideSidebar = true;
    std::string defaultView = "dashboard";
    double fontSize = 16.0;
    bool highContrastMode = false;
    bool reduceMotion = false;
    bool enableKeyboardShortcuts = true;
    std::string personaTheme = "teal";

    AppUIPreferences() { accentColor = 0xFF39BF97u; }

    // Keeps the product fields other than showSidebarIconsOnly.
    AppUIPreferences copyWith(const Changes& changes, std::optional<bool> showSidebarIconsOnly = std::nullopt) const;

    // The six base keys, then the nine product keys, in order.
    vondi::Json toJson() const;
    // Throws TypeError on a value of the wrong type; a missing accent is 0xFF39BF97.
    static AppUIPreferences fromJson(const vondi::Json& json);

    friend bool operator==(const AppUIPreferences&, const AppUIPreferences&) = default;
    // Never equal to a plain base record, however alike their six fields.
    friend bool operator==(const AppUIPreferences&, const vondi::UIPreferencesBase&) = delete;
    std::size_t hash() const;

    // The product controller's record when nothing usable is stored.
    static AppUIPreferences defaults();
};

// The record for logs: "AppUIPreferences(compactMode: false, ...)", an absent
// speech preference shown as false.
std::string toString(const AppUIPreferences& preferences);

// The root view's text scale: the font size over 16.
double textScaleOf(const AppUIPreferences& preferences);

// The chrome's gradient: the stored gradient in gradient mode when it is
// valid, else the two header colours of the accent from top to bottom.
vondi::LinearGradient getActiveGradient(const AppUIPreferences& preferences);

}  // namespace quillory

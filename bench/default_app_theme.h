// The theme the app builds from the default preferences, in light mode, for the screen benches.
#pragma once

#include "app/core/app_ui_preferences.h"
#include "vondi_common/theme/app_theme.h"

namespace quillory::bench {

inline const vondi::AppThemeData& defaultAppTheme() {
    static const vondi::AppThemeData theme = [] {
        const auto preferences = quillory::AppUIPreferences::defaults();
        return vondi::AppTheme::getTheme(preferences.effectiveAccentColor(), preferences.appStyle, false,
                                         quillory::textScaleOf(preferences));
    }();
    return theme;
}

}  // namespace quillory::bench

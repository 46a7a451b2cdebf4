// The chrome's title and icons against its gradient: readable at AA for large
// text and icons on the default gradient and on those of other accents, in
// either theme (the gradient does not change with the theme).
#include "app/core/app_ui_preferences.h"
#include "app/core/chrome_foreground.h"
#include "vondi_common/theme/color/contrast.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ChromeForeground, TheTitleAndIconsReadOnEveryColourOfTheGradientOfEachAccent) {
    for (const vondi::Argb accent : {quillory::AppUIPreferences::defaults().accentColor, 0xFF2196F3u, 0xFFFF9800u,
                                     0xFFFFEB3Bu, 0xFF4CAF50u, 0xFF3F51B5u}) {
        quillory::AppUIPreferences preferences = quillory::AppUIPreferences::defaults();
        preferences.accentColor = accent;
        const vondi::LinearGradient gradient = quillory::getActiveGradient(preferences);
        const vondi::Argb foreground = quillory::chromeForegroundOn(gradient);
        for (const vondi::Argb colour : gradient.colors) {
            char what[64];
            std::snprintf(what, sizeof what, "accent %08x, gradient colour %08x", accent, colour);
            EXPECT_GE(vondi::contrastRatio(foreground, colour), vondi::kReadableLargeTextContrast) << what;
        }
    }
}

}  // namespace

// Text colours against the backgrounds the theme pairs them with, in the light
// and the dark theme: every pair reads at AA contrast.
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/contrast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vondi;

namespace {

TEST(Contrast, RatiosAsTheGuidelinesMeasureThem) {
    EXPECT_NEAR(contrastRatio(0xFF000000u, 0xFFFFFFFFu), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFFFFFFFFu, 0xFFFFFFFFu), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFF777777u, 0xFFFFFFFFu), 4.48, 0.01);
    // A translucent colour counts as what it looks like on the background.
    EXPECT_NEAR(contrastRatio(0x00000000u, 0xFFFFFFFFu), 1.0, 1e-9);
    EXPECT_EQ(mostReadableOn({0xFFFFFFFFu, 0xFFEEEEEEu}, {0xFFFFFFFFu, 0xFF111111u}), 0xFF111111u);
    EXPECT_EQ(mostReadableOn({0xFF0A0A0Au}, {0xFFFFFFFFu, 0xFF111111u}), 0xFFFFFFFFu);
}

TEST(Contrast, EveryTextColourOfTheThemeReadsOnItsBackgroundInBothThemes) {
    for (bool dark : {false, true}) {
        for (AppStyle style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
            const ColorScheme s = AppTheme::getTheme(std::nullopt, style, dark, 1).colorScheme;
            struct Pair {
                const char* what;
                Argb text;
                Argb background;
            };
            const std::vector<Pair> pairs = {
                {"onSurface on surface", s.onSurface, s.surface},
                {"onSurfaceVariant on surface", s.onSurfaceVariant, s.surface},
                {"onSurface on surfaceContainerLow", s.onSurface, s.surfaceContainerLow},
                {"onSurface on surfaceContainer", s.onSurface, s.surfaceContainer},
                {"onSurface on surfaceContainerHigh", s.onSurface, s.surfaceContainerHigh},
                {"onSurface on surfaceContainerHighest", s.onSurface, s.surfaceContainerHighest},
                {"onSurfaceVariant on surfaceContainerHighest", s.onSurfaceVariant, s.surfaceContainerHighest},
                {"onPrimary on primary", s.onPrimary, s.primary},
                {"onPrimaryContainer on primaryContainer", s.onPrimaryContainer, s.primaryContainer},
                {"onSecondaryContainer on secondaryContainer", s.onSecondaryContainer, s.secondaryContainer},
                {"onTertiaryContainer on tertiaryContainer", s.onTertiaryContainer, s.tertiaryContainer},
                {"onError on error", s.onError, s.error},
                {"onErrorContainer on errorContainer", s.onErrorContainer, s.errorContainer},
                {"primary on surface", s.primary, s.surface},
                {"error on surface", s.error, s.surface},
            };
            for (const Pair& p : pairs) {
                EXPECT_GE(contrastRatio(p.text, p.background), kReadableTextContrast)
                    << p.what << (dark ? " (dark, " : " (light, ") << appStyleName(style) << ")";
            }
        }
    }
}

}  // namespace

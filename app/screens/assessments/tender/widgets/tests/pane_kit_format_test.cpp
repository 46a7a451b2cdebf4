#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quillory;

TEST(PaneKitFormat, MoneyIsWholeUnitsWithTheSignBeforeTheSymbol) {
    struct Case {
        double amount;
        const char* symbol;
        std::string text;
    };
    const std::vector<Case> cases{
        {1234.4, "$", "$1,234"},
        {1234.6, "$", "$1,235"},
        {-1234, "$", "\u2212$1,234"},
        {0, "$", "$0"},
        {-0.0, "$", "$0"},
        {-0.4, "$", "\u2212$0"},
        {-1500000, "$", "\u2212$1,500,000"},
        {0.5, "$", "$1"},
        {-2.5, "$", "\u2212$3"},
        {1234.6, "NZ$", "NZ$1,235"},
        {std::numeric_limits<double>::infinity(), "$", "—"},
        {-std::numeric_limits<double>::infinity(), "$", "—"},
        {std::nan(""), "$", "—"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPaneMoney(c.amount, c.symbol), c.text) << c.amount;
}

TEST(PaneKitFormat, NumbersKeepAtMostTwoDecimals) {
    struct Case {
        double value;
        std::string text;
    };
    const std::vector<Case> cases{
        {1234.5, "1,234.5"}, {2, "2"},          {1234.567, "1,234.57"}, {0.5, "0.5"},
        {1.005, "1.01"},     {-1234.5, "-1,234.5"}, {1e7, "10,000,000"},   {0.001, "0"},
        {std::numeric_limits<double>::infinity(), "—"}, {std::nan(""), "—"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPaneNumber(c.value), c.text) << c.value;
}

TEST(PaneKitFormat, SharesRoundToThreeDecimalsOnTheWrittenValue) {
    struct Case {
        double fraction;
        double rounded;
    };
    // 0.1255 is 0.12549999… in binary: the written value decides.
    const std::vector<Case> cases{{0.12349, 0.123}, {0.9996, 1.0}, {0.1255, 0.126}, {-0.1255, -0.126}, {0, 0}, {1.5, 1.5}};
    for (const auto& c : cases) EXPECT_EQ(roundPaneShare(c.fraction), c.rounded) << c.fraction;
    EXPECT_TRUE(std::isnan(roundPaneShare(std::nan(""))));
    EXPECT_EQ(roundPaneShare(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(PaneKitFormat, CompactBelow560) {
    EXPECT_TRUE(isCompactPane(559.9));
    EXPECT_FALSE(isCompactPane(560));
}

TEST(PaneKitFormat, ToneAndShareColoursComeFromTheScheme) {
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        const auto theme = vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
        const auto& s = theme.colorScheme;
        const auto palette = vondi::semanticColors(theme);
        EXPECT_EQ(paneToneColor(s, palette, PaneTone::neutral), s.onSurfaceVariant);
        EXPECT_EQ(paneToneColor(s, palette, PaneTone::primary), s.primary);
        EXPECT_EQ(paneToneColor(s, palette, PaneTone::positive), palette.success);
        EXPECT_EQ(paneToneColor(s, palette, PaneTone::warning), palette.warning);
        EXPECT_EQ(paneToneColor(s, palette, PaneTone::danger), s.error);
        const std::vector<vondi::Argb> slots{s.primary, s.tertiary, palette.info, palette.warning, palette.success,
                                             s.secondary};
        for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(paneShareColour(s, palette, slot), slots[slot]) << slot;
        EXPECT_EQ(paneShareColour(s, palette, 7), s.secondary);
        EXPECT_EQ(paneShareColour(s, palette, -1), s.primary);
    }
    // The light palette's named values.
    const auto& light = vondi::AppSemanticColors::light();
    EXPECT_EQ(light.success, 0xFF10B981u);
    EXPECT_EQ(light.warning, 0xFFF59E0Bu);
    EXPECT_EQ(light.info, 0xFF3B82F6u);
}

}  // namespace

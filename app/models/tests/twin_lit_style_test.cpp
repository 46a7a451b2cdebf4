#include "app/models/twin_lit_style.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

std::string css(vondi::Argb color) { return vondi::cssColor(color); }

TEST(TwinLitStyle, TintRowAndCardInTheLightAndDarkSchemes) {
    for (const bool dark : {false, true}) {
        const vondi::ColorScheme scheme = vondi::tonalSpotScheme(vondi::kDefaultSeedColor, dark);
        ASSERT_NE(scheme.tertiary, scheme.tertiaryContainer);
        const vondi::Argb tint = twinLitTint(scheme);
        EXPECT_EQ(tint >> 24, 0x99u) << dark;
        EXPECT_EQ(tint & 0x00FFFFFFu, scheme.tertiaryContainer & 0x00FFFFFFu) << dark;

        const vondi::BoxDecoration row = twinLitRowDecoration(scheme);
        EXPECT_EQ(row.color, tint);
        EXPECT_EQ(row.border, std::nullopt);
        EXPECT_EQ(row.leftBorder, (vondi::BorderSide{scheme.tertiary, 3}));
        EXPECT_EQ(row.borderRadius, std::nullopt);
        EXPECT_EQ(vondi::boxDecorationCss(row),
                  "background-image: none; background-color: " + css(tint) +
                      "; border: 0 solid transparent; border-left: 3px solid " + css(scheme.tertiary) +
                      "; border-radius: 0px 0px 0px 0px; box-shadow: none; ")
            << dark;

        const vondi::BoxDecoration card = twinLitCardDecoration(scheme);
        EXPECT_EQ(card.color, tint);
        EXPECT_EQ(card.border, (vondi::BorderSide{scheme.tertiary, 3}));
        EXPECT_EQ(card.leftBorder, std::nullopt);
        EXPECT_EQ(card.borderRadius, vondi::AppShape::smBorder);
        EXPECT_EQ(vondi::boxDecorationCss(card),
                  "background-image: none; background-color: " + css(tint) + "; border: 3px solid " +
                      css(scheme.tertiary) + "; border-radius: 8px 8px 8px 8px; box-shadow: none; ")
            << dark;
    }
}

TEST(TwinLitStyle, ASchemeWithoutATertiaryColourBordersInTheSecondary) {
    vondi::ColorScheme scheme = vondi::tonalSpotScheme(vondi::kDefaultSeedColor, false);
    scheme.tertiary = 0;
    EXPECT_EQ(twinLitRowDecoration(scheme).leftBorder->color, scheme.secondary);
    EXPECT_EQ(twinLitCardDecoration(scheme).border->color, scheme.secondary);
}

}  // namespace
}  // namespace quillory

#include "app/models/twin_lit_style.h"

#include <gtest/gtest.h>

#include <utility>

namespace quillory {
namespace {

TEST(TwinLitStyle, TintIsTheTertiaryContainerAtSixtyPercentInBothSchemes) {
    // The tertiary containers of the default seed's light and dark schemes.
    for (const auto& [container, tinted] : {std::pair{0xFFBEEAF6u, 0x99BEEAF6u}, std::pair{0xFF1F4D57u, 0x991F4D57u}}) {
        vondi::ColorScheme scheme;
        scheme.tertiaryContainer = container;
        const vondi::Argb tint = twinLitTint(scheme);
        EXPECT_EQ(tint, tinted);
        const vondi::BoxDecoration card = twinLitCardDecoration(scheme);
        EXPECT_EQ(card.color, tint);
        ASSERT_TRUE(card.border);
        EXPECT_EQ(card.border->color, tint);
        EXPECT_EQ(card.border->width, 3);
        EXPECT_EQ(card.borderRadius, vondi::CornerRadius::all(8));
    }
}

}  // namespace
}  // namespace quillory

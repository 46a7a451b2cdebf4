#include "vondi_common/utils/hex_color.h"

#include <gtest/gtest.h>

#include <string>

namespace vondi {
namespace {

TEST(HexColor, readsOnlyAHashAndSixDigits) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> color;
    } cases[] = {
        {"#ff0000", 0xFFFF0000u},
        {"#aB12eF", 0xFFAB12EFu},
        {"#000000", 0xFF000000u},
        {"#fffff", std::nullopt},
        {"ffffff", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"#+fffff", std::nullopt},
        {"#-fffff", std::nullopt},
        {"# fffff", std::nullopt},
        {"#fffff ", std::nullopt},
        {"#0xffff", std::nullopt},
        {"#FFFFFF0", std::nullopt},
        {std::string("#ff\0fff", 7), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readHexColor(c.text), c.color);
    }
}

}  // namespace
}  // namespace vondi

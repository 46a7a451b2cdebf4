#include "vondi_common/utils/text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(TrimAsciiWhitespace, RemovesEveryAsciiBlankAndNothingElse) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {" \t\r\n\f\v1.2.0\v\f\n\r\t ", "1.2.0"},
        {"\v", ""},
        {"", ""},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // a no-break space is not ASCII
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
        {"a b", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(vondi::trimAsciiWhitespace(c.in), c.out) << c.in;
}

TEST(TrimWhitespace, RemovesUnicodeBlanksAndNothingElse) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {" \t\r\n\f\vx\v\f\n\r\t ", "x"},
        {"\xC2\xA0\xE2\x80\x83\xEF\xBB\xBF" "a b\xE3\x80\x80\xC2\x85\xE1\x9A\x80", "a b"},
        {"\xE2\x80\x8B\xC2\xA1x", "\xE2\x80\x8B\xC2\xA1x"},  // zero-width space and "¡" stay
        {"\xC3\xA9", "\xC3\xA9"},
        {"\x85x\xA0", "\x85x\xA0"},  // lone continuation bytes
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vondi::trimWhitespace(c.in), c.out) << c.in;
}

}  // namespace

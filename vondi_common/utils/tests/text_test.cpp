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

}  // namespace

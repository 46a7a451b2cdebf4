/*
 * Pins down how locations are parsed, rejected and encoded.
 */
#include "engine/router/location.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The path stays encoded while query values are decoded after splitting, so %26 in y becomes a
// literal "&". For the repeated x the single lookup gives the first value, "1".
TEST(LocationTest, SplitsAndDecodesQuery) {
    auto loc = Location::parse("/a%20b/c?x=1&y=a+b%26c&x=2&flag#top");
    EXPECT_EQ(loc.path, "/a%20b/c");
    EXPECT_EQ(loc.fragment, "top");
    EXPECT_EQ(loc.queryParameters().at("x"), "1");
    EXPECT_EQ(loc.queryParameters().at("y"), "a b&c");
    EXPECT_EQ(loc.queryParameters().at("flag"), "");
    EXPECT_EQ(loc.queryParametersAll().at("x"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(loc.toString(), "/a%20b/c?x=1&y=a+b%26c&x=2&flag#top");
}

// Covers empty input, a missing leading slash, a full URL, and cut-off or non-hex escapes in path
// and query.
TEST(LocationTest, RejectsWhatIsNotALocalLocation) {
    for (const char* bad : {"", "dashboard", "https://example.com/x", "/a%2", "/a%zz", "/a?q=%g1"}) {
        EXPECT_THROW(Location::parse(bad), std::invalid_argument) << bad;
    }
}

TEST(LocationTest, QueryComponentRoundTrips) {
    const std::string pending = "/assessments/a 1?chat=1&question=why?#x";
    auto encoded = encodeQueryComponent(pending);
    // A surviving "&" or "#" would end the from value early in the outer location.
    EXPECT_EQ(encoded.find_first_of("/?&=# "), std::string::npos) << encoded;
    auto loc = Location::parse("/login?from=" + encoded);
    EXPECT_EQ(loc.queryParameters().at("from"), pending);
    EXPECT_EQ(decodeComponent("a+b"), "a+b");  // '+' is a space only in queries
}

}  // namespace
}  // namespace engine

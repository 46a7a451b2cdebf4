#include "app/core/updates/update_metadata.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

// Each entry sorts before the next; entries in one group are equal.
TEST(UpdateVersionOrder, WorkedOrderingsSortAsListed) {
    const std::vector<std::vector<std::string>> groups = {
        {""},
        {"latest"},
        {"0.0.1"},
        {"1.0.0-rc.1"},
        {"1.0", "1.0.0", "1.0.0+5"},
        {"1.2.9"},
        {"01.2.10", "1.2.10"},
        {"1.3", "1.3.0", "1.3.0+77"},
        {"2.0.0-alpha"},
        {"2.0.0-alpha.1"},
        {"2.0.0-alpha.beta"},
        {"2.0.0-beta"},
        {"2.0.0-beta.2"},
        {"2.0.0-beta.11"},
        {"2.0.0-rc.1"},
        {"2.0.0"},
    };
    std::vector<std::pair<std::string, std::size_t>> all;
    for (std::size_t rank = 0; rank < groups.size(); ++rank) {
        for (const auto& text : groups[rank]) all.emplace_back(text, rank);
    }
    // Every pair, both ways: the sign must follow the ranks exactly.
    for (const auto& [left, leftRank] : all) {
        for (const auto& [right, rightRank] : all) {
            const int expected = (leftRank > rightRank) - (leftRank < rightRank);
            const int got = compareUpdateVersions(left, right);
            EXPECT_EQ((got > 0) - (got < 0), expected) << "'" << left << "' vs '" << right << "'";
        }
    }
    // And a shuffled list sorts back into the listed order.
    auto shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::stable_sort(shuffled.begin(), shuffled.end(),
                     [](const auto& a, const auto& b) { return compareUpdateVersions(a.first, b.first) < 0; });
    for (std::size_t i = 1; i < shuffled.size(); ++i) EXPECT_LE(shuffled[i - 1].second, shuffled[i].second);
}

TEST(UpdateVersionOrder, GrammarEdgeCases) {
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    const Case cases[] = {
        {"1.2.3-beta-2", "1.2.3-beta", 1},  // the pre-release is "beta-2"
        {"1.2.3-", "1.2.3", 0},             // an empty pre-release counts as none
        {"  1.2  ", "1.2.0", 0},            // trimmed
        {"1.10", "1.9", 1},
        {"1..2", "0.0.1", -1},  // invalid sorts first
        {"1.2.x", "0", -1},
        {"v1.2", "0", -1},
        {"next", "1.0.0", -1},
        {"b", "a", 1},                 // two invalid ones compare by text
        {"1.0.0-1", "1.0.0-a", -1},    // a number before a word
        {"1.0.0-10", "1.0.0-9", 1},    // numbers by value
        {"1.0.0-a.b", "1.0.0-a", 1},   // the shorter list first
        {"9223372036854775807", "9223372036854775806", 1},
        {"1.0+build.x.y", "1.0", 0},
    };
    for (const auto& c : cases) {
        const int got = compareUpdateVersions(c.left, c.right);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.left << " vs " << c.right;
    }
    EXPECT_TRUE(isVersionNewer("0.0.1", ""));
    EXPECT_FALSE(isVersionNewer("next", "1.0.0"));
    EXPECT_FALSE(isVersionNewer("1.0.0", "1.0.0"));
}

TEST(UpdateVersionOrder, SegmentBeyondSixtyFourBitsIsAFormatError) {
    EXPECT_THROW(compareUpdateVersions("9223372036854775808", "1.0.0"), vondi::FormatException);
    EXPECT_THROW(compareUpdateVersions("1.0.0", "1.99999999999999999999"), vondi::FormatException);
    EXPECT_THROW(isVersionNewer("1.0.0", "1.0.18446744073709551616-rc"), vondi::FormatException);
    // Leading zeros are not a large value; a large pre-release number is just text.
    EXPECT_EQ(compareUpdateVersions("00000000000000000000001", "1"), 0);
    EXPECT_NO_THROW(compareUpdateVersions("1.0.0-99999999999999999999", "1.0.0-1"));
}

}  // namespace
}  // namespace quillory

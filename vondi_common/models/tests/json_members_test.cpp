#include "vondi_common/models/json_members.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondi {
namespace {

// Keys sharing lengths, first and last bytes and prefixes, so the hash alone
// cannot tell them apart.
constexpr auto kTestKeys = memberKeys({"id", "ib", "uid", "costBefore", "costAfter", "cost", "costs", "a", "b",
                                       "pageId", "pageIds", "pdfPageId", "x_id", "createdAt", "updatedAt"});

TEST(MemberKeysTest, FindsEveryKeyAndNothingElse) {
    const std::string_view keys[] = {"id",     "ib",      "uid",       "costBefore", "costAfter",
                                     "cost",   "costs",   "a",         "b",          "pageId",
                                     "pageIds", "pdfPageId", "x_id",   "createdAt",  "updatedAt"};
    for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(kTestKeys.find(keys[i]), i) << keys[i];
    const std::string_view others[] = {"", "i", "d", "ID", "idd", "costAfte", "costBeforeX",
                                       "c", "pageI", "updatedAt ", std::string_view("id\0", 3)};
    for (std::string_view other : others) {
        EXPECT_EQ(kTestKeys.find(other), kTestKeys.size) << other;
    }
}

// One key of each length from 1 to 20 bytes: a name one byte away from a key,
// at any position, is not that key (names of equal length reach the byte
// comparison whenever the hashed bytes agree).
constexpr auto kLengthKeys = memberKeys({"a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh",
                                         "abcdefghi", "abcdefghij", "abcdefghijk", "abcdefghijkl", "abcdefghijklm",
                                         "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop",
                                         "abcdefghijklmnopq", "abcdefghijklmnopqr", "abcdefghijklmnopqrs",
                                         "abcdefghijklmnopqrst"});

TEST(MemberKeysTest, TellsKeysFromNamesOneByteAwayAtEveryLength) {
    const std::string alphabet = "abcdefghijklmnopqrst";
    for (std::size_t length = 1; length <= alphabet.size(); ++length) {
        const std::string key = alphabet.substr(0, length);
        EXPECT_EQ(kLengthKeys.find(key), length - 1) << key;
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = key;
            other[at] = 'Z';
            EXPECT_EQ(kLengthKeys.find(other), kLengthKeys.size) << other;
        }
    }
}

// Objects read one after another in changing orders, with unknown and
// repeated names: a guess, right or wrong, never changes what find gives.
TEST(MemberKeysTest, GuessedPositionsGiveWhatTheTableGives) {
    const std::vector<std::vector<std::string_view>> objects = {
        {"id", "cost", "costs", "pageId"},
        {"id", "cost", "costs", "pageId"},
        {"id", "costs", "cost", "pageIds", "nope"},
        {"ib", "id", "", "cost", "cost"},
        {"uid", "x_id", "createdAt", "updatedAt", "costBefore", "costAfter", "a", "b"},
        {"id", "cost", "costs", "pageId"},
        {"costBeforeX", "i", "idd", "pdfPageId"},
    };
    MemberGuesses guesses;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& object : objects) {
            for (std::size_t member = 0; member < object.size(); ++member) {
                EXPECT_EQ(guesses.find(kTestKeys, object[member], member), kTestKeys.find(object[member]))
                    << object[member];
            }
        }
    }
    // A guess out of range, and members past the guesses kept.
    std::uint8_t guess = 200;
    EXPECT_EQ(kTestKeys.find("cost", guess), 5u);
    EXPECT_EQ(guess, 5u);
    EXPECT_EQ(guesses.find(kTestKeys, "b", 500), 8u);
}

TEST(RecordMembersTest, HandsOnNullAndAbsentAndIgnoresUnknownKeys) {
    const Json json = Json::parse(R"({"other":1,"id":"a","uid":null,"cost":5})");
    const RecordMembers<kTestKeys> in(json);
    EXPECT_EQ(optionalText(in["id"]), "a");
    ASSERT_NE(in["uid"].value, nullptr);
    EXPECT_TRUE(in["uid"].value->is_null());
    EXPECT_EQ(optionalText(in["uid"]), std::nullopt);
    EXPECT_EQ(in["pageId"].value, nullptr);
    EXPECT_EQ(in["pageId"].key, "pageId");
    EXPECT_EQ(optionalDouble(in["cost"]), 5.0);
    // The key named in a type error is the record's key.
    EXPECT_THROW(
        try { optionalText(in["cost"]); } catch (const TypeError& error) {
            EXPECT_NE(std::string(error.what()).find("in \"cost\""), std::string::npos) << error.what();
            throw;
        },
        TypeError);

    const Json list = Json::array({1, 2});
    const RecordMembers<kTestKeys> none(list);
    EXPECT_EQ(none["id"].value, nullptr);
}

}  // namespace
}  // namespace vondi

#include "vondi_common/models/json_read.h"

#include "testing/locales.h"

#include <gtest/gtest.h>

#include <clocale>

#include <cmath>
#include <functional>

using namespace vondi;

namespace {

TEST(JsonRead, NumberOrTextTable) {
    struct Case {
        const char* json;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {R"({"v": 3})", 3.0},          {R"({"v": 0.8})", 0.8},       {R"({"v": "0.8"})", 0.8},
        {R"({"v": " 12 "})", 12.0},    {R"({"v": "-1e3"})", -1000.0}, {R"({"v": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(optionalDoubleOrText(Json::parse(c.json), "v"), c.expected) << c.json;
    }
    for (const char* bad : {R"({"v": "high"})", R"({"v": ""})", R"({"v": "0x10"})", R"({"v": "inf"})",
                            R"({"v": "1.5abc"})"}) {
        EXPECT_THROW(optionalDoubleOrText(Json::parse(bad), "v"), FormatException) << bad;
    }
    EXPECT_THROW(optionalDoubleOrText(Json::parse(R"({"v": true})"), "v"), TypeError);
}

TEST(JsonRead, NumberTextsIgnoreTheProcessLocale) {
    ASSERT_TRUE(testing_support::providePrivateLocale("de_DE"));
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = current ? current : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    auto value = optionalDoubleOrText(Json::parse(R"({"v": "30.5"})"), "v");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, 30.5);
}

TEST(JsonRead, WholeAndTruncatedNumbers) {
    EXPECT_EQ(optionalInt(Json::parse(R"({"v": 5})"), "v"), 5);
    EXPECT_THROW(optionalInt(Json::parse(R"({"v": 5.0})"), "v"), TypeError);
    EXPECT_EQ(optionalTruncatedInt(Json::parse(R"({"v": 2.9})"), "v"), 2);
    EXPECT_EQ(optionalTruncatedInt(Json::parse(R"({"v": -2.9})"), "v"), -2);
    // Beyond the range of a whole number: refused, not undefined behaviour.
    EXPECT_THROW(optionalTruncatedInt(Json::parse(R"({"v": 1e300})"), "v"), FormatException);
    EXPECT_THROW(optionalTruncatedInt(Json::parse(R"({"v": "3"})"), "v"), TypeError);
    // Above the signed range the parser keeps the value unsigned; it must not wrap.
    EXPECT_THROW(optionalInt(Json::parse(R"({"v": 18446744073709551615})"), "v"), FormatException);
    EXPECT_THROW(optionalTruncatedInt(Json::parse(R"({"v": 9223372036854775808})"), "v"), FormatException);
    EXPECT_EQ(optionalInt(Json::parse(R"({"v": 9223372036854775807})"), "v"), INT64_MAX);
}

TEST(JsonRead, ListRules) {
    auto readId = [](const Json& j) { return requiredText(j, "id"); };
    Json mixed = Json::parse(R"({"l": [{"id": "a"}, 3, {"id": "b"}]})");
    EXPECT_THROW(readObjectList(mixed, "l", readId), TypeError);
    EXPECT_EQ(readObjectListSkipping(mixed, "l", readId), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(readObjectList(Json::parse(R"({"l": null})"), "l", readId).empty());
    EXPECT_THROW(readObjectList(Json::parse(R"({"l": {}})"), "l", readId), TypeError);
}

TEST(JsonRead, ObjectRules) {
    auto readId = [](const Json& j) { return requiredText(j, "id"); };
    EXPECT_EQ(readIfObject(Json::parse(R"({"o": 7})"), "o", readId), std::nullopt);
    EXPECT_EQ(readIfObject(Json::parse(R"({"o": {"id": "x"}})"), "o", readId), "x");
    EXPECT_EQ(readIfIdPresent(Json::parse(R"({"o": {"name": "x"}})"), "o", readId), std::nullopt);
    EXPECT_EQ(readIfIdPresent(Json::parse(R"({"o": {"id": null}})"), "o", readId), std::nullopt);
    EXPECT_THROW(readIfIdPresent(Json::parse(R"({"o": "x"})"), "o", readId), TypeError);
}

TEST(JsonRead, DepthGuardRefusesDeepRecursionAndRecovers) {
    std::function<int(int)> descend = [&](int remaining) {
        ReadDepthGuard guard;
        return remaining == 0 ? 0 : 1 + descend(remaining - 1);
    };
    EXPECT_EQ(descend(ReadDepthGuard::maxDepth - 1), ReadDepthGuard::maxDepth - 1);
    EXPECT_THROW(descend(ReadDepthGuard::maxDepth), FormatException);
    // The counter unwinds with the exception: the next read starts from zero.
    EXPECT_EQ(descend(10), 10);
}

}  // namespace

TEST(RedactedJsonText, HidesCredentialsLinksAndWebAddressesAndKeepsTheRest) {
    const Json json = Json::parse(R"({"id":"o1","key":"content/sha256/ab","url":"https://s3.example/x?X-Amz-Signature=1",)"
                                  R"("accessToken":"abc","nested":{"previewUrl":null,"note":"see HTTP://evil/x now",)"
                                  R"("list":["https://a/b",3]},"authorization":"Bearer eyJhbGciOi.eyJzdWIi.sig"})");
    EXPECT_EQ(redactedJsonText(json),
              R"({"id":"o1","key":"content/sha256/ab","url":"<redacted>","accessToken":"<redacted>",)"
              R"("nested":{"previewUrl":null,"note":"see <redacted> now","list":["<redacted>",3]},)"
              R"("authorization":"<redacted>"})");
}

TEST(RedactedJsonText, BoundsDeepWideAndLongInput) {
    Json deep = Json::object();
    for (int i = 0; i < 10000; ++i) deep = Json{{"a", std::move(deep)}};
    EXPECT_NE(redactedJsonText(deep).find("…"), std::string::npos);

    Json wide = Json::object();
    for (int i = 0; i < 3000; ++i) wide["k" + std::to_string(i)] = i;
    const std::string text = redactedJsonText(wide);
    EXPECT_LE(text.size(), 2000u + std::string("…").size());
    EXPECT_NE(text.find("…"), std::string::npos);

    EXPECT_EQ(redactedJsonText(Json(std::string(5000, 'x'))).size(), 2000u + std::string("…").size());
}

#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/jwt_utils.h"
#include "testing/jwt_text.h"

#include <gtest/gtest.h>

using vondi::DateTime;
using vondi::JwtUtils;

namespace {

std::string token(const std::string& payload) { return "eyJhbGciOiJSUzI1NiJ9." + testing_support::base64Url(payload) + ".c2ln"; }

// The virtual clock starts at 2026-01-01T00:00:00Z.
constexpr std::int64_t kClockStart = 1767225600;

TEST(JwtUtils, ParseTokenGivesThePayloadOrNone) {
    // "?>" encodes to "Pz4" in base64url, which plain base64 does not accept.
    const auto payload = JwtUtils::parseToken(token(R"({"sub":"u1","note":"?>"})"));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ((*payload)["sub"], "u1");
    EXPECT_EQ((*payload)["note"], "?>");

    const std::optional<std::string> bad[] = {
        std::nullopt,
        "",
        "onlyone",
        "two.parts",
        "a.b.c.d",
        "head.***.sig",                    // not base64url
        "head." + testing_support::base64Url("not json") + ".sig",
        "head." + testing_support::base64Url("[1,2]") + ".sig",  // JSON, but not an object
        "head." + testing_support::base64Url("\xff\xfe{}") + ".sig",  // not UTF-8
        "head.a.sig",                      // a lone base64 digit cannot decode
    };
    for (const auto& t : bad) {
        SCOPED_TRACE(t.value_or("<none>"));
        EXPECT_FALSE(JwtUtils::parseToken(t).has_value());
    }
}

TEST(JwtUtils, ExpirationNeedsAWholeNumberClaim) {
    EXPECT_EQ(JwtUtils::getExpirationTime(token(R"({"exp":1700000000})")),
              DateTime::fromMicrosecondsSinceEpoch(1700000000LL * 1000000, true));
    for (const char* payload : {R"({"exp":"1700000000"})", R"({"exp":1.7e9})", R"({"sub":"x"})", R"({"exp":null})"}) {
        SCOPED_TRACE(payload);
        EXPECT_FALSE(JwtUtils::getExpirationTime(token(payload)).has_value());
        EXPECT_TRUE(JwtUtils::isTokenExpired(token(payload)));
        EXPECT_FALSE(JwtUtils::getTimeUntilExpiration(token(payload)).has_value());
    }
}

TEST(JwtUtils, ATokenCountsAsExpiredTenMinutesEarly) {
    engine::ScopedVirtualClock clock;
    const std::string t = token(R"({"exp":)" + std::to_string(kClockStart + 3600) + "}");

    EXPECT_FALSE(JwtUtils::isTokenExpired(t));
    EXPECT_EQ(JwtUtils::getTimeUntilExpiration(t), engine::seconds(3600));

    clock->advance(engine::seconds(3000));  // exactly 10 minutes before the expiry
    EXPECT_FALSE(JwtUtils::isTokenExpired(t));
    clock->advance(engine::milliseconds(1));
    EXPECT_TRUE(JwtUtils::isTokenExpired(t));
    EXPECT_EQ(JwtUtils::getTimeUntilExpiration(t), engine::seconds(600) - engine::milliseconds(1));

    clock->advance(engine::hours(2));
    EXPECT_EQ(JwtUtils::getTimeUntilExpiration(t), engine::Duration(0));
}

// A token that lives 10 minutes or less is due at half its life, not at once.
TEST(JwtUtils, AShortLivedTokenIsDueAtHalfItsLife) {
    const struct {
        std::int64_t lifetime;
        std::int64_t dueAfter;
    } cases[] = {{3600, 3000}, {1200, 600}, {600, 300}, {60, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifetime);
        engine::ScopedVirtualClock clock;
        const std::int64_t now = kClockStart;
        const std::string t = token(R"({"iat":)" + std::to_string(now) + R"(,"exp":)" + std::to_string(now + c.lifetime) + "}");
        EXPECT_EQ(JwtUtils::renewalMargin(t), engine::seconds(c.lifetime - c.dueAfter));
        clock->advance(engine::seconds(c.dueAfter));
        EXPECT_FALSE(JwtUtils::isTokenExpired(t));
        clock->advance(engine::milliseconds(1));
        EXPECT_TRUE(JwtUtils::isTokenExpired(t));
    }
}

class CalendarDate : public ::testing::Test {
protected:
    // West of UTC, so a UTC time early in the day falls on the previous local day.
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("America/New_York"); }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(CalendarDate, ParsesToLocalMidnightOfTheDay) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> day;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"   ", std::nullopt},
        {"05/03/2024", std::nullopt},
        {"2024-03-05", "2024-03-05"},
        {"  2024-03-05T18:30:00  ", "2024-03-05"},
        {"2024-03-05T00:00:00Z", "2024-03-05"},  // UTC midnight names the day itself
        {"2024-03-05T02:00:00Z", "2024-03-04"},  // 21:00 the evening before in New York
        {"2024-03-05T12:00:00+09:00", "2024-03-04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        const auto date = vondi::parseCalendarDate(c.text);
        ASSERT_EQ(date.has_value(), c.day.has_value());
        if (!date) continue;
        EXPECT_FALSE(date->isUtc());
        EXPECT_EQ(date->hour(), 0);
        EXPECT_EQ(date->minute(), 0);
        EXPECT_EQ(vondi::formatCalendarDate(*date), *c.day);
    }
}

TEST_F(CalendarDate, FormatsPaddedYearMonthDayAndDropsTheTime) {
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(987, 1, 2, 23, 59)), "0987-01-02");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(2024, 11, 30, 0, 1)), "2024-11-30");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(12345, 6, 7)), "12345-06-07");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(-5, 1, 2)), "-0005-01-02");
}

}  // namespace

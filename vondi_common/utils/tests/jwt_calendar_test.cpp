/*
 * Covers reading the claims of a JWT, deciding when a token is due for renewal, and day arithmetic
 * on local dates. The token tests put a JSON payload between two fixed parts, so the results
 * depend on the payload alone, and they move a virtual clock instead of waiting. The date tests
 * set the time zone for the whole process in their fixtures and put it back afterwards, because
 * their expected days hold for that zone only.
 */
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/jwt_utils.h"
#include "testing/jwt_text.h"

#include <gtest/gtest.h>

using vondi::DateTime;
using vondi::JwtUtils;

namespace {

// The first and third parts are the same for any payload, so the calls under test read claims here
// and do not establish that a signature matches.
std::string token(const std::string& payload) { return "eyJhbGciOiJSUzI1NiJ9." + testing_support::base64Url(payload) + ".c2ln"; }

// The virtual clock starts at 2026-01-01T00:00:00Z.
constexpr std::int64_t kClockStart = 1767225600;

TEST(JwtUtils, ParseTokenGivesThePayloadOrNone) {
    // "?>" encodes to "Pz4" in base64url, which plain base64 does not accept.
    const auto payload = JwtUtils::parseToken(token(R"({"sub":"u1","note":"?>"})"));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ((*payload)["sub"], "u1");
    EXPECT_EQ((*payload)["note"], "?>");

    // A token that is absent, has the wrong number of parts, does not decode, or decodes to
    // something other than a JSON object gives an empty result, not an exception.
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
    // The claim counts seconds while DateTime takes microseconds, hence the factor of a million;
    // the LL suffix keeps the product in 64 bits on platforms where long has 32.
    EXPECT_EQ(JwtUtils::getExpirationTime(token(R"({"exp":1700000000})")),
              DateTime::fromMicrosecondsSinceEpoch(1700000000LL * 1000000, true));
    // 1.7e9 is a whole number in value but is written as a real, and it is not accepted, just like
    // the quoted number. With no usable claim the token counts as expired, while the remaining
    // time is empty and not zero, so callers can tell "unknown" from "run out".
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

    // The expiry is 3600 seconds after the start, so 3000 seconds in is the last moment at which
    // the token still counts as good; a millisecond later it does not.
    clock->advance(engine::seconds(3000));  // exactly 10 minutes before the expiry
    EXPECT_FALSE(JwtUtils::isTokenExpired(t));
    clock->advance(engine::milliseconds(1));
    EXPECT_TRUE(JwtUtils::isTokenExpired(t));
    // The ten minutes affect isTokenExpired alone; the remaining time is still measured to the
    // real expiry.
    EXPECT_EQ(JwtUtils::getTimeUntilExpiration(t), engine::seconds(600) - engine::milliseconds(1));

    // Now well past the expiry, where the remaining time stops at zero and does not go negative.
    clock->advance(engine::hours(2));
    EXPECT_EQ(JwtUtils::getTimeUntilExpiration(t), engine::Duration(0));
}

// A token that lives 10 minutes or less is due at half its life, not at once.
TEST(JwtUtils, AShortLivedTokenIsDueAtHalfItsLife) {
    // The lifetime runs from "iat" to "exp", both in seconds. An hour-long token keeps the full
    // margin of 600 and is due after 3000; one of 600 seconds has a margin of 300, and one of 60
    // has 30. With 1200 seconds, half the life and the ten minutes are the same.
    const struct {
        std::int64_t lifetime;
        std::int64_t dueAfter;
    } cases[] = {{3600, 3000}, {1200, 600}, {600, 300}, {60, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifetime);
        // Made anew for each row, since the row advances it; the "iat" below matches the clock
        // only at its starting time.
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
    // GoogleTest runs this even after a failed ASSERT, so the zone does not leak into the tests
    // that follow.
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(CalendarDate, ParsesToLocalMidnightOfTheDay) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> day;
    };
    // Times with an offset are turned into local time before the day is taken: 12:00 at +09:00 is
    // 03:00 UTC, which is 22:00 on the 4th in New York. Exact UTC midnight is the exception and
    // keeps the day it names, though locally it is 19:00 the evening before. Text in another
    // layout, or blank text, gives no date.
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
        // Fatal on purpose: further down *c.day is read, which is valid only if both sides hold a
        // value.
        ASSERT_EQ(date.has_value(), c.day.has_value());
        if (!date) continue;
        EXPECT_FALSE(date->isUtc());
        EXPECT_EQ(date->hour(), 0);
        EXPECT_EQ(date->minute(), 0);
        EXPECT_EQ(vondi::formatCalendarDate(*date), *c.day);
    }
}

TEST_F(CalendarDate, FormatsPaddedYearMonthDayAndDropsTheTime) {
    // The year is padded to four digits, a longer one is kept whole, and a minus sign stands
    // before the padding, so -5 becomes -0005.
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(987, 1, 2, 23, 59)), "0987-01-02");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(2024, 11, 30, 0, 1)), "2024-11-30");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(12345, 6, 7)), "12345-06-07");
    EXPECT_EQ(vondi::formatCalendarDate(DateTime::local(-5, 1, 2)), "-0005-01-02");
}

// Local midnight, shown with its offset so an hour's slip shows as well as a day's.
std::string localMidnightText(const DateTime& value) {
    // The numbers are not padded, so local midnight reads "local 0:0:0".
    return vondi::formatCalendarDate(value) + (value.isUtc() ? " utc " : " local ") + std::to_string(value.hour()) +
           ":" + std::to_string(value.minute()) + ":" + std::to_string(value.second());
}

class CalendarDays : public ::testing::Test {
protected:
    // The clocks go forward on 29 March and back on 25 October 2026.
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("Europe/London"); }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(CalendarDays, StepByTheDayNumberToLocalMidnight) {
    struct Case {
        const char* name;
        DateTime from;
        std::int64_t days;
        const char* expected;
    };
    // The time of day of the starting value must not matter, so the rows start at hours from 0 to
    // 23 and still end at midnight. Zero days is a real case as well: it drops the time and turns
    // a UTC value into a local one.
    const Case cases[] = {
        {"31 January at 15:00, plus one", DateTime::local(2026, 1, 31, 15), 1, "2026-02-01 local 0:0:0"},
        {"across the year end", DateTime::local(2026, 12, 30, 23, 59), 3, "2027-01-02 local 0:0:0"},
        {"back across the year end", DateTime::local(2027, 1, 2, 8), -3, "2026-12-30 local 0:0:0"},
        {"back across a month end", DateTime::local(2026, 3, 1, 0, 30), -1, "2026-02-28 local 0:0:0"},
        {"over a leap day", DateTime::local(2028, 2, 28, 12), 1, "2028-02-29 local 0:0:0"},
        {"over the spring change", DateTime::local(2026, 3, 28, 23), 2, "2026-03-30 local 0:0:0"},
        {"onto the spring change", DateTime::local(2026, 3, 28, 0), 1, "2026-03-29 local 0:0:0"},
        {"over the autumn change", DateTime::local(2026, 10, 24, 22), 7, "2026-10-31 local 0:0:0"},
        {"back over the autumn change", DateTime::local(2026, 10, 26, 0), -1, "2026-10-25 local 0:0:0"},
        {"a year of days", DateTime::local(2026, 1, 1), 365, "2027-01-01 local 0:0:0"},
        // A UTC value keeps its own day: 23:30 UTC on 31 May is 00:30 on 1 June in London.
        {"a UTC value's own day", DateTime::utc(2026, 5, 31, 23, 30), 0, "2026-05-31 local 0:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localMidnightText(vondi::addDays(c.from, c.days)), c.expected);
        EXPECT_EQ(vondi::addCalendarDays(c.from, c.days), vondi::addDays(c.from, c.days));
    }
    // Each day of both change weeks starts at local midnight, one day after the one before.
    for (const DateTime start : {DateTime::local(2026, 3, 26), DateTime::local(2026, 10, 22)}) {
        for (int n = 0; n < 7; ++n) {
            const DateTime day = vondi::addDays(start, n);
            EXPECT_EQ(day.hour(), 0);
            EXPECT_EQ(vondi::calendarDaysBetween(start, day), n);
        }
    }
}

TEST_F(CalendarDays, DateOnlyDropsTheTimeOfDay) {
    EXPECT_EQ(localMidnightText(vondi::dateOnly(DateTime::local(2026, 3, 29, 23, 59, 59))), "2026-03-29 local 0:0:0");
    // 01:30 happens twice on this day, and both belong to the same date.
    EXPECT_EQ(localMidnightText(vondi::dateOnly(DateTime::local(2026, 10, 25, 1, 30))), "2026-10-25 local 0:0:0");
    // In London this moment is already 00:30 on 2 July, but the day is taken from the UTC fields;
    // the result is local midnight all the same.
    EXPECT_EQ(localMidnightText(vondi::dateOnly(DateTime::utc(2026, 7, 1, 23, 30))), "2026-07-01 local 0:0:0");
    const DateTime midnight = DateTime::local(2026, 6, 1);
    // A value already at local midnight comes back equal, so applying dateOnly twice changes
    // nothing.
    EXPECT_EQ(vondi::dateOnly(midnight), midnight);
}

}  // namespace

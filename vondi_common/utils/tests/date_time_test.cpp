#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using vondi::DateTime;

namespace {

// Local-time cases run in a zone with an offset and summer time.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("Europe/Berlin"); }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

struct ParseCase {
    const char* text;
    const char* utc;  // the instant, written as UTC
    bool isUtc;
};

TEST_F(DateTimeTest, ParsesTheAcceptedGrammar) {
    const ParseCase cases[] = {
        {"2024-03-05T04:07:09Z", "2024-03-05T04:07:09.000Z", true},
        {"2024-03-05T04:07:09z", "2024-03-05T04:07:09.000Z", true},
        {"2024-03-05T04:07:09.120456Z", "2024-03-05T04:07:09.120456Z", true},
        {"2024-03-05T04:07:09,5Z", "2024-03-05T04:07:09.500Z", true},
        {"2024-03-05T04:07:09.1234567Z", "2024-03-05T04:07:09.123456Z", true},  // past microseconds ignored
        {"20240305T040709Z", "2024-03-05T04:07:09.000Z", true},
        {"2024-0305T04:0709Z", "2024-03-05T04:07:09.000Z", true},
        {"2024-03-05 04:07:09Z", "2024-03-05T04:07:09.000Z", true},
        {"2024-03-05T04:07:09 Z", "2024-03-05T04:07:09.000Z", true},
        {"2024-03-05T04:07:09+02:00", "2024-03-05T02:07:09.000Z", true},
        {"2024-03-05T04:07:09+0200", "2024-03-05T02:07:09.000Z", true},
        {"2024-03-05T04:07:09 -05:30", "2024-03-05T09:37:09.000Z", true},
        {"2024-03-05T04+01", "2024-03-05T03:00:00.000Z", true},
        {"2024-03-05T0407Z", "2024-03-05T04:07:00.000Z", true},
        {"+002024-03-05T00:00:00Z", "2024-03-05T00:00:00.000Z", true},
        {"-000044-03-15T00:00:00Z", "-0044-03-15T00:00:00.000Z", true},
        {"+012345-06-07T08:09:10Z", "+012345-06-07T08:09:10.000Z", true},
        // No zone: local time (Berlin is UTC+1 in March, UTC+2 in July).
        {"2024-03-05", "2024-03-04T23:00:00.000Z", false},
        {"2024-03-05T04:07:09", "2024-03-05T03:07:09.000Z", false},
        {"2024-07-01 12:00", "2024-07-01T10:00:00.000Z", false},
        // Out-of-range fields carry over rather than fail.
        {"2024-02-30T00:00:00Z", "2024-03-01T00:00:00.000Z", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DateTime parsed = DateTime::parse(c.text);
        EXPECT_EQ(parsed.isUtc(), c.isUtc);
        EXPECT_EQ(parsed.toUtc().toIso8601String(), c.utc);
    }
}

TEST_F(DateTimeTest, MalformedTextRaisesFormatError) {
    const std::string withNul("2024-03-05\0Z", 12);
    const std::string cases[] = {
        "",
        "2024",
        "2024-3-5",
        "24-03-05",
        "2024-03-05T",
        "2024-03-05t04:07:09Z",
        "2024-03-05  04:07:09Z",
        "2024-03-05T04:07:09+2",
        "2024-03-05T04:07:09.Z",
        "2024-03-05Z",
        "2024-03-05T04:07:09Z\n",
        " 2024-03-05",
        "1234567-01-01",
        "+275761-01-01T00:00:00Z",  // beyond the representable range
        "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-03-05",  // Arabic-Indic digits
        "not a date",
        withNul,
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DateTime::parse(text), vondi::FormatException);
        EXPECT_FALSE(DateTime::tryParse(text).has_value());
    }
}

TEST_F(DateTimeTest, WritesIsoTextWithMillisecondsAndOptionalMicroseconds) {
    struct Case {
        DateTime value;
        const char* text;
    };
    const Case cases[] = {
        {DateTime::utc(2024, 3, 5, 4, 7, 9, 120), "2024-03-05T04:07:09.120Z"},
        {DateTime::utc(2024, 3, 5, 4, 7, 9, 120, 456), "2024-03-05T04:07:09.120456Z"},
        {DateTime::utc(2024, 3, 5), "2024-03-05T00:00:00.000Z"},
        {DateTime::fromMicrosecondsSinceEpoch(-1, true), "1969-12-31T23:59:59.999999Z"},
        {DateTime::utc(987, 1, 2), "0987-01-02T00:00:00.000Z"},
        {DateTime::utc(0, 1, 1), "0000-01-01T00:00:00.000Z"},
        {DateTime::utc(-1, 1, 1), "-0001-01-01T00:00:00.000Z"},
        {DateTime::utc(9999, 12, 31), "9999-12-31T00:00:00.000Z"},
        {DateTime::utc(10000, 1, 1), "+010000-01-01T00:00:00.000Z"},
        {DateTime::utc(-10000, 1, 1), "-010000-01-01T00:00:00.000Z"},
        {DateTime::local(2024, 3, 5, 5, 7, 9), "2024-03-05T05:07:09.000"},  // local: no zone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.toIso8601String(), c.text);
        // What is written reads back as the same instant and kind.
        EXPECT_EQ(DateTime::parse(c.text), c.value);
    }
}

TEST_F(DateTimeTest, LocalValuesKeepTheirFieldsAndConvertToUtc) {
    const DateTime summer = DateTime::local(2024, 7, 1, 12, 30);
    EXPECT_FALSE(summer.isUtc());
    EXPECT_EQ(summer.hour(), 12);
    EXPECT_EQ(summer.timeZoneOffsetSeconds(), 7200);
    EXPECT_EQ(summer.toUtc().hour(), 10);
    EXPECT_EQ(summer.toUtc().toLocal(), summer);
    EXPECT_EQ(summer.weekday(), 1);  // a Monday

    // The same instant in both kinds is the same moment but not an equal value.
    EXPECT_TRUE(summer.isAtSameMomentAs(summer.toUtc()));
    EXPECT_NE(summer, summer.toUtc());

    // A wall time inside the spring-forward gap still gives a value.
    const DateTime gap = DateTime::local(2024, 3, 31, 2, 30);
    EXPECT_EQ(gap.toUtc().toIso8601String(), "2024-03-31T01:30:00.000Z");
}

TEST(DateTimeClock, NowReadsTheEngineClock) {
    engine::ScopedVirtualClock clock;
    EXPECT_EQ(DateTime::nowUtc().toIso8601String(), "2026-01-01T00:00:00.000Z");
    clock->advance(engine::milliseconds(1500));
    EXPECT_EQ(DateTime::nowUtc().toIso8601String(), "2026-01-01T00:00:01.500Z");
    EXPECT_FALSE(DateTime::now().isUtc());
    EXPECT_EQ(DateTime::now().microsecondsSinceEpoch(), DateTime::nowUtc().microsecondsSinceEpoch());
}

}  // namespace

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/errors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The grammar as the regex the hand-written scanner replaced. The value is
// built from its groups through the public constructors, so a misread group
// shows up as a different instant.
std::optional<DateTime> regexParse(const std::string& text) {
    static GRegex* const regex = g_regex_new(
        "^([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9])"
        "(?:[T ]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?$",
        static_cast<GRegexCompileFlags>(G_REGEX_DOLLAR_ENDONLY | G_REGEX_OPTIMIZE), G_REGEX_MATCH_DEFAULT, nullptr);
    if (!regex) throw std::logic_error("oracle regex does not compile");
    GMatchInfo* info = nullptr;
    const bool matched = g_regex_match_full(regex, text.data(), static_cast<gssize>(text.size()), 0,
                                            G_REGEX_MATCH_DEFAULT, &info, nullptr);
    std::string group[12];
    for (int g = 1; matched && g < 12; ++g) {
        gint start = -1;
        gint end = -1;
        if (g_match_info_fetch_pos(info, g, &start, &end) && start >= 0) group[g] = text.substr(start, end - start);
    }
    g_match_info_free(info);
    if (!matched) return std::nullopt;

    auto number = [&](int g) { return group[g].empty() ? 0 : std::stoi(group[g]); };
    const int micro = std::stoi((group[7] + "000000").substr(0, 6));
    try {
        if (group[8].empty()) {
            return DateTime::local(number(1), number(2), number(3), number(4), number(5), number(6), 0, micro);
        }
        const std::int64_t offsetMinutes = (group[9] == "-" ? -1 : 1) * (number(10) * 60 + number(11));
        const DateTime value = DateTime::utc(number(1), number(2), number(3), number(4), number(5), number(6), 0, micro)
                                   .subtract(engine::minutes(offsetMinutes));
        if (value.millisecondsSinceEpoch() > 8640000000000000 || value.millisecondsSinceEpoch() < -8640000000000000) {
            return std::nullopt;
        }
        return value;
    } catch (const vondi::ArgumentError&) {
        return std::nullopt;  // fields beyond the representable range
    }
}

// Every combination of the grammar's parts, valid and not.
std::vector<std::string> combinedTexts() {
    std::vector<std::string> dates;
    for (const char* sign : {"", "+", "-"}) {
        for (const char* year : {"999", "2024", "12024", "002024", "275761", "0002024"}) {
            for (const char* monthDay : {"03", "13"}) {
                const std::string day = monthDay[0] == '0' ? "05" : "31";
                for (const char* sep1 : {"", "-"}) {
                    for (const char* sep2 : {"", "-"}) {
                        dates.push_back(std::string(sign) + year + sep1 + monthDay + sep2 + day);
                    }
                }
            }
        }
    }
    std::vector<std::string> times{""};
    for (const char* sep : {"T", " ", "t"}) {
        for (const char* time :
             {"04", "0407", "04:07", "040709", "04:07:09", "04:0709", "0407:09", "04:07:0", "4:07"}) {
            times.push_back(std::string(sep) + time);
        }
        for (const char* seconds : {"04:07:09", "040709"}) {
            for (const char* point : {".", ","}) {
                for (std::size_t digits = 0; digits <= 12; ++digits) {
                    times.push_back(std::string(sep) + seconds + point + std::string("987654321098").substr(0, digits));
                }
            }
        }
    }
    const char* zones[] = {"", "Z", "z", " Z", "  Z", "+02", "-05", "+0200", "-05:30", " +02:00", "+02:0", "+2", "UTC"};
    std::vector<std::string> texts{""};
    for (const auto& date : dates) {
        for (const auto& time : times) {
            for (const char* zone : zones) texts.push_back(date + time + zone);
        }
    }
    return texts;
}

// Valid texts cut short, with a character added or dropped anywhere, or with a
// digit written in another script.
std::vector<std::string> damagedTexts() {
    const std::string strays[] = {"x", "T", " ", ":", "-", "+", ".", "0", "Z", "\n", std::string(1, '\0')};
    const char* foreignDigits[] = {"\xd9\xa3", "\xef\xbc\x93", "\xc2\xb3"};  // Arabic-Indic, full-width, superscript
    std::vector<std::string> texts;
    for (const std::string base : {"2024-03-05", "+002024-03-05T04:07:09.123456789+02:00", "20240305T040709,5Z",
                                   "2024-0305 04:0709 -0530", "-12024-03-05T04:07 z", "202403-05 04"}) {
        for (std::size_t i = 0; i <= base.size(); ++i) {
            texts.push_back(base.substr(0, i));
            for (const auto& stray : strays) texts.push_back(base.substr(0, i) + stray + base.substr(i));
            if (i == base.size()) continue;
            texts.push_back(base.substr(0, i) + base.substr(i + 1));
            if (base[i] < '0' || base[i] > '9') continue;
            for (const char* digit : foreignDigits) texts.push_back(base.substr(0, i) + digit + base.substr(i + 1));
        }
    }
    return texts;
}

std::string printable(const std::string& text) {
    gchar* escaped = g_strescape(text.c_str(), nullptr);
    // The escaping stops at a NUL, so say there is one.
    std::string result = std::string("\"") + escaped + "\"";
    if (text.find('\0') != std::string::npos) result += " (has NUL)";
    g_free(escaped);
    return result;
}

TEST_F(DateTimeTest, ParserAgreesWithTheRegexGrammar) {
    std::vector<std::string> texts = combinedTexts();
    const std::vector<std::string> damaged = damagedTexts();
    texts.insert(texts.end(), damaged.begin(), damaged.end());
    bool sawAccepted = false;
    bool sawRejected = false;
    int mismatches = 0;
    for (const auto& text : texts) {
        const std::optional<DateTime> expected = regexParse(text);
        const std::optional<DateTime> actual = DateTime::tryParse(text);
        (expected ? sawAccepted : sawRejected) = true;
        if (expected == actual) continue;
        ADD_FAILURE() << printable(text) << ": regex "
                      << (expected ? expected->toUtc().toIso8601String() : std::string("rejects")) << ", parser "
                      << (actual ? actual->toUtc().toIso8601String() : std::string("rejects"));
        if (++mismatches == 20) break;  // enough to see the pattern
    }
    // A broken oracle that rejects (or accepts) everything would prove nothing.
    EXPECT_TRUE(sawAccepted);
    EXPECT_TRUE(sawRejected);
    // parse reports what tryParse rejects.
    try {
        DateTime::parse("2024-03-05T04:07:09+2");
        ADD_FAILURE() << "no exception";
    } catch (const vondi::FormatException& e) {
        EXPECT_STREQ(e.what(), "Invalid date format: 2024-03-05T04:07:09+2");
    }
}

// Offsets are remembered per instant; a change of zone must not reuse them.
TEST_F(DateTimeTest, TheSameInstantFollowsAChangeOfZone) {
    const DateTime instant = DateTime::utc(2024, 3, 5, 12);
    EXPECT_EQ(instant.toLocal().hour(), 13);
    EXPECT_EQ(instant.toLocal().hour(), 13);
    DateTime::setLocalTimeZoneForTesting("+05:30");
    EXPECT_EQ(instant.toLocal().hour(), 17);
    EXPECT_EQ(instant.toLocal().minute(), 30);
    DateTime::setLocalTimeZoneForTesting("-03:00");
    EXPECT_EQ(instant.toLocal().hour(), 9);
    EXPECT_EQ(DateTime::local(2024, 3, 5, 9).toUtc().hour(), 12);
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

TEST(EnglishDateNames, WeekdaysFollowDateTimeWeekdayWhateverTheLocale) {
    // 5 March 2025 was a Wednesday; 9 March a Sunday.
    EXPECT_STREQ(vondi::englishWeekdayAbbreviation(vondi::DateTime::utc(2025, 3, 5).weekday()), "Wed");
    EXPECT_STREQ(vondi::englishWeekdayAbbreviation(vondi::DateTime::utc(2025, 3, 9).weekday()), "Sun");
    EXPECT_STREQ(vondi::englishWeekdayAbbreviation(1), "Mon");
    EXPECT_STREQ(vondi::englishWeekdayAbbreviation(8), "Mon");
    EXPECT_STREQ(vondi::englishMonthAbbreviation(3), "Mar");
}

}  // namespace

TEST_F(DateTimeTest, TwelveHourPatternNamesMidnightAndNoonTwelve) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2026-03-04T08:05:00Z", "Mar 4, 2026 9:05 AM"},
        {"2026-12-31T23:30:00Z", "Jan 1, 2027 12:30 AM"},
        {"2026-07-15T10:00:00Z", "Jul 15, 2026 12:00 PM"},
        {"2026-07-15T21:59:00Z", "Jul 15, 2026 11:59 PM"},
    };
    for (const auto& [iso, text] : cases) EXPECT_EQ(vondi::formatMonthDayYearTime12(DateTime::parse(iso)), text) << iso;
}

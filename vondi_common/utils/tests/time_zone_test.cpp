// Calendar days between dates, the device's zone name and the offsets kept per zone.
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/time_zone.h"
#include "vondi_common/utils/zone_offsets.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace vondi;
namespace fs = std::filesystem;

namespace {

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        DateTime::setLocalTimeZoneForTesting("Etc/GMT-12");  // twelve hours ahead of UTC
        char pattern[] = "/tmp/tz-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
        fs::remove_all(dir_);
    }
    // A zone file at dir/relative, with its folders.
    std::string zoneFile(const std::string& relative) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "TZif";
        return path.string();
    }
    std::string link(const std::string& name, const std::string& target) {
        const fs::path path = dir_ / name;
        fs::create_symlink(target, path);
        return path.string();
    }
    fs::path dir_;
};

}  // namespace

TEST_F(ZoneTest, CalendarDaysIgnoreTimesOfDayAndDaylightSaving) {
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2024, 5, 1, 10), DateTime::local(2024, 5, 3, 9)), 2);
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2024, 5, 3, 9), DateTime::local(2024, 5, 1, 10)), -2);
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2024, 5, 1, 23, 59), DateTime::local(2024, 5, 1)), 0);
    DateTime::setLocalTimeZoneForTesting("Europe/Berlin");
    // Spring forward (31 March) and fall back (27 October) inside the ranges.
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2024, 3, 30, 12), DateTime::local(2024, 4, 1, 0, 30)), 2);
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2024, 10, 26, 23), DateTime::local(2024, 10, 28, 0)), 2);
    EXPECT_EQ(calendarDaysBetween(DateTime::local(2023, 1, 1), DateTime::local(2024, 1, 1)), 365);
}

TEST_F(ZoneTest, OffsetSpecsAndZoneNames) {
    using engine::hours;
    using engine::minutes;
    EXPECT_EQ(utcOffsetSpec(hours(13)), "UTC+13:00");
    EXPECT_EQ(utcOffsetSpec(hours(5) + minutes(45)), "UTC+05:45");
    EXPECT_EQ(utcOffsetSpec(-(hours(3) + minutes(30))), "UTC-03:30");
    EXPECT_EQ(utcOffsetSpec(engine::Duration(0)), "UTC+00:00");

    struct Case {
        std::optional<std::string> tz;
        std::string zone;
    };
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
        {"  :/usr/share/zoneinfo/posix/Europe/Berlin  ", "Europe/Berlin"},
        {"/usr/share/zoneinfo/right/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {"UTC", "UTC"},
        {"GMT", "GMT"},
        {"Etc/GMT+12", "Etc/GMT+12"},
        {"EST5EDT", ""},
        {"CET", ""},
        {"Europe//Berlin", ""},
        {"Europe/Berlin/", ""},
        {"1Zone/Name", ""},
        {"Europe/Ber lin", ""},
        {"/etc/localtime", ""},
        {"/usr/share/zoneinfo/right/", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz.value_or("<unset>"));
        EXPECT_EQ(normalizeTzEnvValue(c.tz), c.zone);
    }
}

TEST_F(ZoneTest, ResolvesFromTzThenTheZoneLinkThenTheOffset) {
    const std::string missing = (dir_ / "no-localtime").string();
    EXPECT_EQ(resolveIanaTimezone(" :Pacific/Auckland ", missing), "Pacific/Auckland");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, missing), "UTC+12:00");
    EXPECT_EQ(resolveIanaTimezone("EST5EDT", missing), "UTC+12:00");  // the next sources are tried

    const std::string auckland = zoneFile("zoneinfo/Pacific/Auckland");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("absolute", auckland)), "Pacific/Auckland");
    EXPECT_EQ(resolveIanaTimezone("CET", link("relative", "zoneinfo/Pacific/Auckland")), "Pacific/Auckland");
    // A chain of links ends at the zone file.
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("chain", (dir_ / "relative").string())), "Pacific/Auckland");

    const std::string right = zoneFile("zoneinfo/right/Europe/Berlin");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("right", right)), "Europe/Berlin");
    const std::string posix = zoneFile("zoneinfo/posix/Asia/Kolkata");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("posix", posix)), "Asia/Kolkata");
    // Only the text after the prefix is tested: "right/EST5EDT" names no zone.
    const std::string rule = zoneFile("zoneinfo/right/EST5EDT");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("rule", rule)), "UTC+12:00");

    EXPECT_EQ(resolveIanaTimezone(std::nullopt, link("dangling", (dir_ / "zoneinfo/Nowhere/Zone").string())),
              "UTC+12:00");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, zoneFile("plain/localtime")), "UTC+12:00");

    DateTime::setLocalTimeZoneForTesting("Asia/Kathmandu");
    EXPECT_EQ(resolveIanaTimezone(std::nullopt, missing), "UTC+05:45");
    EXPECT_FALSE(resolveIanaTimezone().empty());
}

// The kept offsets agree with GLib's rules at and around every change and
// across the centuries between, for zones with daylight saving, half-hour
// changes, POSIX rules, fixed offsets and none.
TEST(ZoneOffsetsTest, AgreeWithGlibEverywhere) {
    for (const char* identifier : {"Europe/Berlin", "Pacific/Auckland", "America/New_York", "Australia/Lord_Howe",
                                   "Africa/Casablanca", "Asia/Kathmandu", "EST5EDT", "+05:30", "UTC"}) {
        SCOPED_TRACE(identifier);
        const ZoneOffsets* kept = ZoneOffsets::named(identifier);
        ASSERT_NE(kept, nullptr);
        GTimeZone* zone = g_time_zone_new_identifier(identifier);
        ASSERT_NE(zone, nullptr);
        const auto glibOffset = [zone](std::int64_t seconds) {
            return g_time_zone_get_offset(zone, g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, seconds));
        };
        std::vector<std::int64_t> probes;
        // Every change GLib knows of (one a day at most), found by halving each day that has one.
        for (std::int64_t at = -5'000'000'000LL; at < 5'000'000'000LL; at += 86'400) {
            if (glibOffset(at) == glibOffset(at + 86'400)) continue;
            std::int64_t before = at;
            std::int64_t changed = at + 86'400;
            while (changed - before > 1) {
                const std::int64_t middle = before + (changed - before) / 2;
                (glibOffset(middle) == glibOffset(at) ? before : changed) = middle;
            }
            probes.insert(probes.end(), {changed - 1, changed, changed + 1});
        }
        for (std::int64_t at = -8'000'000'000'000LL; at < 8'000'000'000'000LL; at += 999'999'937LL) probes.push_back(at);
        for (std::int64_t at = -3'000'000'000LL; at < 5'000'000'000LL; at += 86'399) probes.push_back(at);
        for (std::int64_t at : probes) ASSERT_EQ(kept->offsetAt(at), glibOffset(at)) << "at " << at;
        EXPECT_EQ(ZoneOffsets::named(identifier), kept);  // read once
        g_time_zone_unref(zone);
    }
    EXPECT_EQ(ZoneOffsets::named("Nowhere/Zone"), nullptr);
    EXPECT_EQ(&ZoneOffsets::local(), &ZoneOffsets::local());
}

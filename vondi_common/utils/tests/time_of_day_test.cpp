// The time of day in a fixed locale and zone, and the UUIDs the screens key requests with.
#include "vondi_common/utils/time_of_day.h"
#include "vondi_common/utils/uuid.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(TimeOfDayTest, WrittenAsTheLocaleWritesTheShortTime) {
    // 2026-03-04 14:05:09 UTC
    const std::int64_t at = 1772633109000;
    EXPECT_EQ(vondi::localTimeOfDay(at, "en_GB", "UTC"), "14:05");
    EXPECT_EQ(vondi::localTimeOfDay(at, "de_DE", "Europe/Berlin"), "15:05");
    // ICU puts a narrow no-break space before the day period.
    EXPECT_EQ(vondi::localTimeOfDay(at, "en_US", "UTC"), "2:05\u202fPM");
}

TEST(UuidTest, VersionFourTextAndNeverTheSameTwice) {
    const std::string a = vondi::randomUuid();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << a;
    EXPECT_NE(a, vondi::randomUuid());
}

}  // namespace

/*
 * Writes instants as English date and time text in two fixed patterns. Both formatters first
 * convert to local time, so a UTC value prints the local day and hour, then share the month names
 * and the year padding.
 */
#include "vondi_common/utils/date_patterns.h"

#include "vondi_common/utils/date_time.h"

namespace vondi {

std::string fourDigitYear(long long year) {
    std::string text = std::to_string(year);
    // Only non-negative years are padded: 87 gives "0087", while -5 stays "-5".
    if (year >= 0 && text.size() < 4) text.insert(0, 4 - text.size(), '0');
    return text;
}

std::string formatMonthDayYearTime24(const DateTime& time) {
    const DateTime local = time.toLocal();
    auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return std::string(englishMonthAbbreviation(local.month())) + " " + std::to_string(local.day()) + ", " +
           fourDigitYear(local.year()) + " " + twoDigits(local.hour()) + ":" + twoDigits(local.minute());
}

std::string formatMonthDayYearTime12(const DateTime& time) {
    const DateTime local = time.toLocal();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    const int minute = local.minute();
    return std::string(englishMonthAbbreviation(local.month())) + " " + std::to_string(local.day()) + ", " +
           fourDigitYear(local.year()) + " " + std::to_string(hour) + ":" + (minute < 10 ? "0" : "") +
           std::to_string(minute) + (local.hour() < 12 ? " AM" : " PM");
}

}  // namespace vondi

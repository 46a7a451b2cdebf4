/*
 * Treats a date as a year, month and day and returns results as local midnights. Day arithmetic
 * goes through UTC midnights, which lie exactly 86,400,000,000 microseconds apart, and only the
 * final result is turned back into a local date. Parsing trims the text, picks the calendar day
 * and drops the time; formatting writes that day into a fixed buffer.
 */
#include "vondi_common/utils/calendar_date.h"

#include <algorithm>
#include <charconv>

namespace vondi {

std::optional<DateTime> parseCalendarDate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto begin = text->find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text->find_last_not_of(" \t\n\r\f\v");
    try {
        auto parsed = DateTime::tryParse(std::string_view(*text).substr(begin, end - begin + 1));
        if (!parsed) return std::nullopt;
        // 2024-03-05T00:00:00Z stays 5 March in any zone, while 2024-03-05T23:30:00Z is 6 March
        // for a reader two hours ahead of UTC.
        DateTime value = *parsed;
        // A UTC midnight names its calendar day; any other UTC time falls on its local day.
        const bool utcMidnight = value.isUtc() && value.hour() == 0 && value.minute() == 0 && value.second() == 0 &&
                                 value.millisecond() == 0 && value.microsecond() == 0;
        if (value.isUtc() && !utcMidnight) value = value.toLocal();
        const DateTime::Day day = value.calendarDay();
        return DateTime::local(day.year, day.month, day.day);
    } catch (...) {
        return std::nullopt;
    }
}

std::string formatCalendarDate(const DateTime& date) { return std::string(calendarDateText(date).view()); }

DateText calendarDateText(const DateTime& date) {
    const DateTime::Day day = date.calendarDay();
    DateText out;
    char* p = out.chars;
    if (day.year < 0) *p++ = '-';
    // Negating in unsigned arithmetic avoids overflow at the lowest signed year.
    const unsigned long long year = day.year < 0 ? 0ULL - static_cast<unsigned long long>(day.year) : day.year;
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, year).ptr;
    // Pads the year to four digits after any sign: 7 gives 0007 and -44 gives -0044. Longer years
    // are written whole.
    for (auto width = end - digits; width < 4; ++width) *p++ = '0';
    p = std::copy(static_cast<const char*>(digits), end, p);
    const int parts[2] = {day.month, day.day};
    for (int part : parts) {
        *p++ = '-';
        *p++ = static_cast<char>('0' + part / 10);
        *p++ = static_cast<char>('0' + part % 10);
    }
    // The length comes from the write position, so a sign or a longer year is counted; no
    // terminator is written here.
    out.size = static_cast<std::size_t>(p - out.chars);
    return out;
}

std::int64_t calendarDaysBetween(const DateTime& from, const DateTime& to) {
    const DateTime::Day a = from.calendarDay();
    const DateTime::Day b = to.calendarDay();
    // Both ends are midnights, so the division leaves no remainder. From 1 March 23:00 to 2 March
    // 01:00 is one day, though only two hours pass.
    const std::int64_t micros = DateTime::utc(b.year, b.month, b.day).microsecondsSinceEpoch() -
                                DateTime::utc(a.year, a.month, a.day).microsecondsSinceEpoch();
    return micros / 86'400'000'000LL;
}

// Moving by zero days leaves just the drop of the time of day.
DateTime dateOnly(const DateTime& time) { return addDays(time, 0); }

DateTime addDays(const DateTime& time, std::int64_t n) {
    const DateTime::Day day = time.calendarDay();
    // The civil day from the epoch keeps a large n off the int day field.
    const std::int64_t epochDay = DateTime::utc(day.year, day.month, day.day).microsecondsSinceEpoch() /
                                      86'400'000'000LL +
                                  n;
    const DateTime::Day target = DateTime::fromMicrosecondsSinceEpoch(epochDay * 86'400'000'000LL, true).calendarDay();
    return DateTime::local(target.year, target.month, target.day);
}

DateTime addCalendarDays(const DateTime& date, std::int64_t n) { return addDays(date, n); }

}  // namespace vondi

#include "vondi_common/utils/calendar_date.h"

#include <cstdio>

namespace vondi {

std::optional<DateTime> parseCalendarDate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto begin = text->find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text->find_last_not_of(" \t\n\r\f\v");
    try {
        auto parsed = DateTime::tryParse(std::string_view(*text).substr(begin, end - begin + 1));
        if (!parsed) return std::nullopt;
        DateTime value = *parsed;
        // A UTC midnight names its calendar day; any other UTC time falls on its local day.
        const bool utcMidnight = value.isUtc() && value.hour() == 0 && value.minute() == 0 && value.second() == 0 &&
                                 value.millisecond() == 0 && value.microsecond() == 0;
        if (value.isUtc() && !utcMidnight) value = value.toLocal();
        return DateTime::local(value.year(), value.month(), value.day());
    } catch (...) {
        return std::nullopt;
    }
}

std::string formatCalendarDate(const DateTime& date) { return std::string(calendarDateText(date).view()); }

DateText calendarDateText(const DateTime& date) {
    const std::int64_t year = date.year();
    const unsigned long long digits = year < 0 ? 0ULL - static_cast<unsigned long long>(year) : year;
    DateText out;
    const int n = std::snprintf(out.chars, sizeof out.chars, "%s%04llu-%02d-%02d", year < 0 ? "-" : "", digits,
                                date.month(), date.day());
    out.size = static_cast<std::size_t>(n);
    return out;
}

}  // namespace vondi

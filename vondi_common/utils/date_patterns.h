#pragma once

// Date texts in fixed English patterns, whatever LC_TIME says.

#include <array>
#include <string>

namespace vondi {

class DateTime;

inline constexpr std::array<const char*, 12> kEnglishMonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Jan" for 1 … "Dec" for 12; a month out of range wraps.
inline const char* englishMonthAbbreviation(int month) {
    return kEnglishMonthAbbreviations[static_cast<std::size_t>(((month - 1) % 12 + 12) % 12)];
}

inline constexpr std::array<const char*, 7> kEnglishWeekdayAbbreviations{"Mon", "Tue", "Wed", "Thu",
                                                                          "Fri", "Sat", "Sun"};

// "Mon" for 1 … "Sun" for 7, as DateTime::weekday() counts; out of range wraps.
inline const char* englishWeekdayAbbreviation(int weekday) {
    return kEnglishWeekdayAbbreviations[static_cast<std::size_t>(((weekday - 1) % 7 + 7) % 7)];
}

// "yyyy": at least four digits, so year 999 is "0999".
std::string fourDigitYear(long long year);

// "MMM d, yyyy HH:mm" in local time: "Mar 4, 2025 09:05".
std::string formatMonthDayYearTime24(const DateTime& time);

// "MMM d, yyyy h:mm a" in local time: "Mar 4, 2025 9:05 AM", "Mar 4, 2025 12:30 PM".
std::string formatMonthDayYearTime12(const DateTime& time);

}  // namespace vondi

#pragma once

// The calendar's date and time texts, in the application's formatting locale
// (ICU's default, taken from the user's environment) and the local time zone.

#include <string>

namespace vondi {

class DateTime;

// The local day of the time as "EEE d MMM" ("Tue 15 Dec" in English).
std::string formatDayHeading(const DateTime& day);
// The local hour and minute in the locale's own form (the "jm" skeleton:
// "14:05" or "2:05 PM").
std::string formatAgendaTime(const DateTime& time);

}  // namespace vondi

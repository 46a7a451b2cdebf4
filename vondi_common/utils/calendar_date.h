#pragma once

#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// A calendar day as local midnight. Blank or unparseable text gives none; a
// UTC time that is not exactly midnight is taken on its local day. Never throws.
std::optional<DateTime> parseCalendarDate(const std::optional<std::string>& text);

// "yyyy-MM-dd" of the value's own calendar day; the time of day is dropped.
std::string formatCalendarDate(const DateTime& date);
DateText calendarDateText(const DateTime& date);

// Whole calendar days from one date to the other (negative when to is
// earlier), by their own year, month and day: times of day and daylight-saving
// changes do not count.
std::int64_t calendarDaysBetween(const DateTime& from, const DateTime& to);

// Local midnight of the value's calendar day, read in its own zone (UTC or local).
DateTime dateOnly(const DateTime& time);

// Local midnight n calendar days after the value's own day (n may be
// negative): the day number moves, never 24-hour steps, so a daylight-saving
// change cannot land on the wrong day. The time of day is dropped.
DateTime addDays(const DateTime& time, std::int64_t n);
// The same rule under the name the task views use.
DateTime addCalendarDays(const DateTime& date, std::int64_t n);

}  // namespace vondi

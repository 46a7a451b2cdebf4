#pragma once

#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace vondi {

// A calendar day as local midnight. Blank or unparseable text gives none; a
// UTC time that is not exactly midnight is taken on its local day. Never throws.
std::optional<DateTime> parseCalendarDate(const std::optional<std::string>& text);

// "yyyy-MM-dd" of the value's own calendar day; the time of day is dropped.
std::string formatCalendarDate(const DateTime& date);
DateText calendarDateText(const DateTime& date);

}  // namespace vondi

#pragma once

// What the compact agenda lists: its range in calendar days and the entries
// it keeps, in order and grouped by day. Apart from the view, so the
// selection is tested and fuzzed without a display.

#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/utils/date_time.h"

#include <cstddef>
#include <vector>

namespace vondi {

// Local midnight of the time's local day.
DateTime calendarLocalMidnight(const DateTime& time);
// From local midnight of the first day to local midnight `days` calendar days
// later: a daylight-saving change inside keeps the end at midnight.
CalendarRange calendarAgendaRange(const DateTime& firstDay, int days);

struct CalendarAgendaDay {
    // Local midnight.
    DateTime day;
    std::vector<CalendarEntry> entries;
};

// The entries the agenda lists: not cancelled; when the first day is today
// or later, not yet ended at now; earliest first; the first `limit`; grouped
// by the local day of their start.
std::vector<CalendarAgendaDay> selectCalendarAgenda(std::vector<CalendarEntry> entries, const DateTime& firstDay,
                                                    const DateTime& now, std::size_t limit);

}  // namespace vondi

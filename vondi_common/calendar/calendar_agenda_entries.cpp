/*
 * Computes the date range of the agenda and sorts, trims and groups the entries it lists. Days are
 * compared by local midnight throughout, so an entry late in the evening stays with its own local
 * date.
 */
#include "vondi_common/calendar/calendar_agenda_entries.h"

#include <algorithm>
#include <utility>

namespace vondi {

DateTime calendarLocalMidnight(const DateTime& time) {
    const DateTime::Day day = time.toLocal().calendarDay();
    return DateTime::local(day.year, day.month, day.day);
}

CalendarRange calendarAgendaRange(const DateTime& firstDay, int days) {
    const DateTime::Day day = firstDay.toLocal().calendarDay();
    // The day number may pass the end of the month and has to carry over: 28 December with 7 days
    // asks for day 35, meaning 4 January.
    return CalendarRange{DateTime::local(day.year, day.month, day.day),
                         DateTime::local(day.year, day.month, day.day + days)};
}

std::vector<CalendarAgendaDay> selectCalendarAgenda(std::vector<CalendarEntry> entries, const DateTime& firstDay,
                                                    const DateTime& now, std::size_t limit) {
    const bool fromToday = !calendarLocalMidnight(firstDay).isBefore(calendarLocalMidnight(now));
    std::erase_if(entries, [&](const CalendarEntry& entry) {
        return entry.status == CalendarEntryStatus::cancelled || (fromToday && !entry.end.isAfter(now));
    });
    // Sorting comes before the cut, so the limit keeps the earliest entries, and before grouping,
    // which compares a day with the last group alone.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CalendarEntry& a, const CalendarEntry& b) { return a.start.isBefore(b.start); });
    if (entries.size() > limit) entries.resize(limit);
    std::vector<CalendarAgendaDay> days;
    for (CalendarEntry& entry : entries) {
        const DateTime day = calendarLocalMidnight(entry.start);
        if (days.empty() || !(days.back().day == day)) days.push_back(CalendarAgendaDay{day, {}});
        days.back().entries.push_back(std::move(entry));
    }
    return days;
}

}  // namespace vondi

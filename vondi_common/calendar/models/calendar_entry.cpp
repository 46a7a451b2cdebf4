/*
 * Builds the combined identifier of an entry, its copies with new times, and the payload that
 * wraps an event.
 */
#include "vondi_common/calendar/models/calendar_entry.h"

#include <utility>

namespace vondi {

CalendarEntryPayload::CalendarEntryPayload(std::shared_ptr<const CalendarEvent> event) {
    if (!event) return;
    type_ = &typeid(CalendarEvent);
    // record_ must share the event before the next line moves the pointer away.
    record_ = event;
    event_ = std::move(event);
}

std::string CalendarEntry::id() const {
    std::string out;
    out.reserve(sourceId.size() + 1 + entryId.size());
    out += sourceId;
    // Source "work" and entry "42" give "work:42".
    out += ':';
    out += entryId;
    return out;
}

CalendarEntry CalendarEntry::copyWithTimes(DateTime newStart, DateTime newEnd) const {
    CalendarEntry out = *this;
    out.start = newStart;
    out.end = newEnd;
    return out;
}

}  // namespace vondi

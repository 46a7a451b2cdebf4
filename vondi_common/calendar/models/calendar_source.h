#pragma once

// One source of calendar entries: the provider events, or an overlay a host
// adds (project tasks, follow-ups).

#include "engine/async/future.h"
#include "vondi_common/calendar/models/calendar_enums.h"

#include <string>
#include <vector>

namespace vondi {

class CalendarScope;
struct CalendarEntry;
struct CalendarRange;
class DateTime;

class CalendarSource {
public:
    virtual ~CalendarSource();

    virtual std::string id() const = 0;
    virtual std::string label() const = 0;
    virtual CalendarSourceKind kind() const = 0;
    // Changes whenever the data the source draws from changes; part of the
    // query key, compared by value.
    virtual std::string revision() const = 0;
    // The entries of the scope that overlap the range.
    virtual engine::Future<std::vector<CalendarEntry>> fetch(CalendarRange range, CalendarScope scope) = 0;
    // Moves an entry. Fails with UnsupportedError unless the source offers it.
    virtual engine::Future<void> reschedule(CalendarEntry entry, DateTime start, DateTime end);
};

}  // namespace vondi

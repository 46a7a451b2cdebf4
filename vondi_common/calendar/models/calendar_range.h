#pragma once

// A span of calendar time, and the key of one merged calendar: a scope, a
// range and the overlay sources at their current revisions.

#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/utils/date_time.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace vondi {

class CalendarSource;

struct CalendarRange {
    DateTime start;
    // Exclusive.
    DateTime end;

    // Same instants with the same UTC flags.
    bool operator==(const CalendarRange& other) const = default;
    std::size_t hash() const;
};

struct CalendarRangeQuery {
    CalendarScope scope = CalendarScope::all();
    CalendarRange range;
    std::vector<std::shared_ptr<const CalendarSource>> sources;

    // Equal scopes and ranges, and the same (source id, revision) pairs in order.
    bool operator==(const CalendarRangeQuery& other) const;
    std::size_t hash() const;
};

}  // namespace vondi

template <>
struct std::hash<vondi::CalendarRange> {
    std::size_t operator()(const vondi::CalendarRange& range) const { return range.hash(); }
};

template <>
struct std::hash<vondi::CalendarRangeQuery> {
    std::size_t operator()(const vondi::CalendarRangeQuery& query) const { return query.hash(); }
};

/*
 * Compares and hashes calendar ranges and range queries from the same fields, so that equal keys
 * hash alike in hashed containers.
 */
#include "vondi_common/calendar/models/calendar_range.h"

#include "vondi_common/calendar/models/calendar_source.h"

#include <string>

namespace vondi {

namespace {

// The running seed is shifted into each step, so order counts: swapping start and end normally
// changes the result.
void combineCalendarHash(std::size_t& seed, std::size_t hash) { seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t calendarTimeHash(const DateTime& time) {
    std::size_t seed = std::hash<std::int64_t>{}(time.microsecondsSinceEpoch());
    // Equality tells a UTC time from a local one at the same instant, so the flag is hashed too.
    combineCalendarHash(seed, time.isUtc() ? 1 : 0);
    return seed;
}

}  // namespace

std::size_t CalendarRange::hash() const {
    std::size_t seed = calendarTimeHash(start);
    combineCalendarHash(seed, calendarTimeHash(end));
    return seed;
}

bool CalendarRangeQuery::operator==(const CalendarRangeQuery& other) const {
    if (!(scope == other.scope) || !(range == other.range) || sources.size() != other.sources.size()) return false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const CalendarSource* a = sources[i].get();
        const CalendarSource* b = other.sources[i].get();
        // The same object, or null on both sides, matches without reading id or revision; distinct
        // objects still match when both agree.
        if (a == b) continue;
        if (!a || !b || a->id() != b->id() || a->revision() != b->revision()) return false;
    }
    return true;
}

std::size_t CalendarRangeQuery::hash() const {
    std::size_t seed = scope.hash();
    combineCalendarHash(seed, range.hash());
    std::size_t sourcesSeed = sources.size();
    for (const auto& source : sources) {
        // A null source adds 0 but still counts through the size and its position.
        std::size_t one = 0;
        if (source) {
            one = std::hash<std::string>{}(source->id());
            combineCalendarHash(one, std::hash<std::string>{}(source->revision()));
        }
        combineCalendarHash(sourcesSeed, one);
    }
    combineCalendarHash(seed, sourcesSeed);
    return seed;
}

}  // namespace vondi

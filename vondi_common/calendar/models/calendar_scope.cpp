/*
 * Builds scopes together with their id text, which alone decides equality and hash.
 */
#include "vondi_common/calendar/models/calendar_scope.h"

#include <utility>

namespace vondi {

CalendarScope::CalendarScope(std::optional<CalendarLinkedType> type, std::string linkedId, std::string id)
    : linkedType_(type), linkedId_(std::move(linkedId)), id_(std::move(id)) {}

CalendarScope CalendarScope::all() { return CalendarScope(std::nullopt, {}, "all"); }

CalendarScope CalendarScope::linked(CalendarLinkedType type, std::string linkedId) {
    std::string id = "linked:";
    id += type.name();
    id += ':';
    id += linkedId;
    // id already holds its own copy of linkedId, so the argument can be moved only now, after the
    // text is complete.
    return CalendarScope(type, std::move(linkedId), std::move(id));
}

}  // namespace vondi

#pragma once

// What a calendar shows: every event, or the events linked to one record.

#include "vondi_common/calendar/models/calendar_enums.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vondi {

class CalendarScope {
public:
    // Every event.
    static CalendarScope all();
    // The events linked to one record.
    static CalendarScope linked(CalendarLinkedType type, std::string linkedId);

    bool isAll() const { return !linkedType_; }
    const std::optional<CalendarLinkedType>& linkedType() const { return linkedType_; }
    // Empty for the all scope.
    const std::string& linkedId() const { return linkedId_; }
    // "all", or "linked:<type name>:<id>".
    const std::string& id() const { return id_; }

    bool operator==(const CalendarScope& other) const { return id_ == other.id_; }
    std::size_t hash() const { return std::hash<std::string>{}(id_); }

private:
    CalendarScope(std::optional<CalendarLinkedType> type, std::string linkedId, std::string id);

    std::optional<CalendarLinkedType> linkedType_;
    std::string linkedId_;
    std::string id_;
};

}  // namespace vondi

template <>
struct std::hash<vondi::CalendarScope> {
    std::size_t operator()(const vondi::CalendarScope& scope) const { return scope.hash(); }
};

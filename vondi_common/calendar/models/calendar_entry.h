#pragma once

// The one drawable calendar item, whichever source produced it, with what a
// host puts into every new draft.

#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/utils/date_time.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vondi {

struct CalendarEntryCapabilities {
    bool canMove = false;
    bool canResize = false;
    bool canDelete = false;
    bool canRespond = false;
    bool canEdit = false;

    bool operator==(const CalendarEntryCapabilities&) const = default;
};

struct CalendarEntryLink {
    CalendarLinkedType type = CalendarLinkedType::contact;
    std::string id;
    // May be empty.
    std::string label;

    bool operator==(const CalendarEntryLink&) const = default;
};

// The source record behind an entry, shared: copying an entry copies no record.
class CalendarEntryPayload {
public:
    CalendarEntryPayload() = default;
    CalendarEntryPayload(std::shared_ptr<const CalendarEvent> event);

    template <typename T>
    static CalendarEntryPayload of(std::shared_ptr<const T> record) {
        if constexpr (std::is_same_v<T, CalendarEvent>) return CalendarEntryPayload(std::move(record));
        CalendarEntryPayload out;
        if (record) {
            out.type_ = &typeid(T);
            out.record_ = std::move(record);
        }
        return out;
    }

    // The record when it is a T, else null.
    template <typename T>
    std::shared_ptr<const T> as() const {
        if (!type_ || *type_ != typeid(T)) return nullptr;
        return std::static_pointer_cast<const T>(record_);
    }
    const std::shared_ptr<const CalendarEvent>& event() const { return event_; }
    bool empty() const { return !record_; }

private:
    std::shared_ptr<const void> record_;
    const std::type_info* type_ = nullptr;
    // The provider event is asked for on every draw; kept typed beside the holder.
    std::shared_ptr<const CalendarEvent> event_;
};

struct CalendarEntry {
    // The producing source; provider entries use "account:" + identity id.
    std::string sourceId;
    // The item within its source (event, task or contact id).
    std::string entryId;
    CalendarSourceKind kind = CalendarSourceKind::providerAccount;
    std::string title;
    std::string location;
    DateTime start;
    // Exclusive; for all-day entries the midnight after the last day.
    DateTime end;
    bool isAllDay = false;
    // The palette's input.
    std::string colorKey;
    CalendarEntryStatus status = CalendarEntryStatus::confirmed;
    CalendarResponse response = CalendarResponse::none;
    CalendarEntryCapabilities capabilities;
    std::string conferenceUrl;
    std::string htmlLink;
    std::vector<CalendarEntryLink> links;
    // A closed task.
    bool done = false;
    CalendarEntryPayload payload;

    // sourceId + ":" + entryId: unique across all sources.
    std::string id() const;
    engine::Duration duration() const { return end.difference(start); }
    CalendarEntry copyWithTimes(DateTime start, DateTime end) const;
    std::shared_ptr<const CalendarEvent> event() const { return payload.event(); }
};

// The part of an entry on one day.
struct DaySegment {
    // Local midnight.
    DateTime day;
    // Clipped to the day.
    DateTime start;
    DateTime end;
    bool continuesBefore = false;
    bool continuesAfter = false;
};

// What a host puts into every new draft it opens.
struct CalendarPrefill {
    std::string title;
    std::vector<CalendarAttendee> attendees;
    std::string assessmentId;
    std::string contactId;
    // The linked record's label.
    std::string linkLabel;
};

}  // namespace vondi

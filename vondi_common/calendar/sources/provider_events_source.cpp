/*
 * Turns provider events into calendar entries. A fetch passes the range and scope to the loader,
 * awaits the events and maps each one through entryFor, which combines the event with its
 * account's write permission to decide what a user may do. The accounts held by the source drive
 * both that mapping and the revision text.
 */
#include "vondi_common/calendar/sources/provider_events_source.h"

#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/calendar/models/calendar_scope.h"

#include <memory>
#include <utility>

namespace vondi {

namespace {

CalendarEntryStatus entryStatusOf(CalendarEventStatus status) {
    switch (status) {
        case CalendarEventStatus::tentative:
            return CalendarEntryStatus::tentative;
        case CalendarEventStatus::cancelled:
            return CalendarEntryStatus::cancelled;
        default:
            return CalendarEntryStatus::confirmed;
    }
}

// The shared pointer is taken by value so that the source lives in the coroutine until the load
// has finished; a reference could outlive its object.
engine::Future<std::vector<CalendarEntry>> entriesOf(std::shared_ptr<const ProviderEventsSource> source,
                                                     engine::Future<std::vector<CalendarEvent>> loading) {
    std::vector<CalendarEvent> events = co_await loading;
    std::vector<CalendarEntry> out;
    out.reserve(events.size());
    for (const CalendarEvent& event : events) out.push_back(source->entryFor(event));
    co_return out;
}

}  // namespace

std::string accountSourceId(const std::string& identityId) { return "account:" + identityId; }

ProviderEventsSource::ProviderEventsSource(std::vector<CalendarAccount> accounts, Loader loader)
    : accounts_(std::move(accounts)), loader_(std::move(loader)) {}

std::string ProviderEventsSource::revision() const {
    std::string out;
    // Two accounts give, for example, "i1:true:true,i2:false:true". Only the id, write permission
    // and sync flag count, so a new sync time leaves the revision unchanged, while another account
    // order changes it.
    for (const CalendarAccount& account : accounts_) {
        if (!out.empty()) out += ",";
        out += account.identityId;
        out += account.canWrite ? ":true" : ":false";
        out += account.syncEnabled ? ":true" : ":false";
    }
    return out;
}

engine::Future<std::vector<CalendarEntry>> ProviderEventsSource::fetch(CalendarRange range, CalendarScope scope) {
    // The entries keep a copy of this source's accounts, not a borrowed one.
    auto self = std::make_shared<const ProviderEventsSource>(*this);
    return entriesOf(std::move(self), loader_(std::move(range), std::move(scope)));
}

CalendarEntry ProviderEventsSource::entryFor(const CalendarEvent& event) const {
    // An event whose account is not in the list keeps true. With a repeated id the first account
    // decides.
    bool canWrite = true;
    for (const CalendarAccount& account : accounts_) {
        if (account.identityId == event.identityId) {
            canWrite = account.canWrite;
            break;
        }
    }
    const bool cancelled = event.status == CalendarEventStatus::cancelled;
    const bool editable = event.isOrganizer && canWrite && !cancelled;
    // Answering is for guests: the event needs attendees and a response other than none.
    // needsAction therefore allows an answer, while a cancelled event or a read-only account does
    // not.
    const bool canRespond = !event.isOrganizer && !event.attendees.empty() &&
                            event.myResponseStatus != CalendarResponse::none && canWrite && !cancelled;

    CalendarEntry entry;
    entry.sourceId = accountSourceId(event.identityId);
    entry.entryId = event.id;
    entry.kind = CalendarSourceKind::providerAccount;
    entry.title = event.title;
    entry.location = event.location;
    entry.start = event.startAt;
    entry.end = event.endAt;
    entry.isAllDay = event.isAllDay;
    entry.conferenceUrl = event.conferenceUrl;
    entry.htmlLink = event.htmlLink;
    entry.colorKey = event.identityId;
    entry.status = entryStatusOf(event.status);
    // For the organiser this replaces whatever response the event carries.
    entry.response = event.isOrganizer ? CalendarResponse(CalendarResponse::organizer) : event.myResponseStatus;
    // An all-day event can be edited or deleted but not moved or resized.
    entry.capabilities = CalendarEntryCapabilities{.canMove = editable && !event.isAllDay,
                                                   .canResize = editable && !event.isAllDay,
                                                   .canDelete = editable,
                                                   .canRespond = canRespond,
                                                   .canEdit = editable};
    if (!event.assessmentId.empty()) {
        entry.links.push_back(CalendarEntryLink{.type = CalendarLinkedType::assessment, .id = event.assessmentId});
    }
    // Attendees without a contact id get no link. The others follow the assessment link in
    // attendee order.
    for (const CalendarAttendee& attendee : event.attendees) {
        if (attendee.contactId.empty()) continue;
        entry.links.push_back(
            CalendarEntryLink{.type = CalendarLinkedType::contact, .id = attendee.contactId, .label = attendee.label()});
    }
    entry.done = false;
    // The entry gets its own copy, because the event passed in belongs to a list that ends with
    // the load.
    entry.payload = CalendarEntryPayload(std::make_shared<const CalendarEvent>(event));
    return entry;
}

}  // namespace vondi

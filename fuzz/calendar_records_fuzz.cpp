// Arbitrary bytes as JSON through the event, attendee and account readers,
// then the draft made from the event: its checks and both bodies against the
// same event; and the e-mail rule on the raw text. A type error, never a crash.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/calendar/models/calendar_account.h"
#include "vondi_common/calendar/models/calendar_draft.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_event.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

using vondi::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzing::mustNotThrow("isValidCalendarEmail", [&] { (void)vondi::isValidCalendarEmail(text); });
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return 0;
    }
    fuzzing::guarded("CalendarEvent", [&] {
        const auto event = vondi::CalendarEvent::fromJson(json);
        fuzzing::mustNotThrow("CalendarDraft", [&] {
            auto draft = vondi::CalendarDraft::fromEvent(event);
            const auto issues = draft.validate();
            if (issues.size() > 4) std::abort();
            (void)draft.toCreateJson().dump();
            (void)draft.toPatchJson(event).dump();
            draft.title += "x";
            draft.addOnlineMeeting = true;
            if (draft.toPatchJson(event).size() < 2) std::abort();  // the title and the meeting at least
            for (const auto& attendee : event.attendees) (void)attendee.label();
            vondi::CalendarEntry entry;
            entry.payload = std::make_shared<const vondi::CalendarEvent>(event);
            (void)entry.copyWithTimes(event.startAt, event.endAt).event();
        });
    });
    fuzzing::guarded("CalendarAttendee", [&] { (void)vondi::CalendarAttendee::fromJson(json).label(); });
    fuzzing::guarded("CalendarAccount", [&] {
        const auto account = vondi::CalendarAccount::fromJson(json);
        (void)account.awaitsSync();
        (void)account.label();
    });
    return 0;
}

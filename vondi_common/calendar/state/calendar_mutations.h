#pragma once

// The one place that changes provider events. Edits, moves and answers show
// at once as patches over the server's events and are rolled back when
// refused; a delete hides the event and is sent only after a 5 s window in
// which it can be undone. After every change that lands, all cached event
// lists are fetched again.

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/providers.h"
#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/utils/date_time.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vondi {

class CalendarApi;
struct CalendarDraft;

// A delete that the service refused; each is a new object, so a watcher can
// tell a new failure from the last one.
struct CalendarMutationFailure {
    std::exception_ptr error;
};

struct CalendarMutationState {
    // Event id to its patched copy, or none while its delete is pending.
    std::unordered_map<std::string, std::optional<CalendarEvent>> patches;
    std::shared_ptr<const CalendarMutationFailure> failure;

    // The patches laid over server events, in their order: a pending delete
    // leaves its event out; a patch replaces its event unless the server copy
    // was updated strictly later. Patches of other ids add nothing.
    std::vector<CalendarEvent> apply(std::vector<CalendarEvent> events) const;
};

class CalendarMutations : public engine::Notifier<CalendarMutationState> {
public:
    static constexpr engine::Duration undoWindow = std::chrono::seconds(5);

    CalendarMutations() = default;
    ~CalendarMutations() override;

    // No patch; the created event once the service has it.
    engine::Future<CalendarEvent> create(CalendarDraft draft);
    // These show the change at once and give the saved event, or roll back and fail.
    engine::Future<CalendarEvent> saveEdit(CalendarEvent event, CalendarDraft draft, bool notifyAttendees);
    engine::Future<CalendarEvent> reschedule(CalendarEvent event, DateTime start, DateTime end, bool notifyAttendees);
    engine::Future<CalendarEvent> respond(CalendarEvent event, CalendarResponse response);

    // Hides the event and sends its delete after the undo window; a second
    // call restarts the window. A refused delete shows the event again and
    // becomes the state's failure.
    void scheduleDelete(const CalendarEvent& event, bool notifyAttendees);
    void undoDelete(const CalendarEvent& event);

protected:
    CalendarMutationState build() override;

private:
    using Send = std::function<engine::Future<CalendarEvent>(CalendarApi&)>;
    engine::Future<CalendarEvent> optimistic(CalendarEvent patched, Send send);
    engine::Future<void> commitDelete(std::string eventId, bool notifyAttendees);
    void setPatch(const std::string& eventId, std::optional<CalendarEvent> patch);
    void removePatch(const std::string& eventId,
                     std::shared_ptr<const CalendarMutationFailure> failure = nullptr);

    std::unordered_map<std::string, engine::Timer> pendingDeletes_;
};

// Kept for the container's life (within the user scope), so writes outlive
// the views that started them; disposal drops the pending deletes unsent.
extern const engine::NotifierProvider<CalendarMutations> calendarMutationsProvider;

}  // namespace vondi

/*
 * Sends event changes to the calendar API and keeps one patch per event id in the notifier's
 * state, for views to lay over their lists. Edits, moves and answers share one coroutine that
 * patches, sends, then keeps the saved copy or drops the patch. A delete sets an empty patch and a
 * timer first, and its request goes out when the timer fires. Code that resumes after an await
 * checks mounted() before it touches the state, and a change that lands invalidates the event
 * lists.
 */
#include "vondi_common/calendar/state/calendar_mutations.h"

#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/calendar/models/calendar_draft.h"
#include "vondi_common/calendar/state/calendar_providers.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

CalendarMutations::~CalendarMutations() = default;

CalendarMutationState CalendarMutations::build() {
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    // Deletes still in their window are never sent once the holder goes.
    ref().onDispose([weak] {
        if (auto self = std::static_pointer_cast<CalendarMutations>(weak.lock())) self->pendingDeletes_.clear();
    });
    return {};
}

void CalendarMutations::setPatch(const std::string& eventId, std::optional<CalendarEvent> patch) {
    // Changes a copy and sets it whole, so the other patches and the last failure carry over.
    CalendarMutationState next = state();
    next.patches.insert_or_assign(eventId, std::move(patch));
    setState(std::move(next));
}

void CalendarMutations::removePatch(const std::string& eventId, std::shared_ptr<const CalendarMutationFailure> failure) {
    CalendarMutationState next = state();
    next.patches.erase(eventId);
    // A rollback without a failure of its own leaves the last refused delete's failure in place.
    if (failure) next.failure = std::move(failure);
    setState(std::move(next));
}

engine::Future<CalendarEvent> CalendarMutations::create(CalendarDraft draft) {
    // Keeps the notifier alive across the awaits, even if its container lets go of it meanwhile.
    auto self = shared_from_this();
    std::shared_ptr<CalendarApi> api = co_await ref().read(calendarApiProvider.future());
    CalendarEvent created = co_await api->createEvent(draft.toCreateJson());
    if (mounted()) ref().invalidate(calendarEventsProvider);
    co_return created;
}

engine::Future<CalendarEvent> CalendarMutations::optimistic(CalendarEvent patched, Send send) {
    auto self = shared_from_this();
    const std::string id = patched.id;
    // The id is copied out first because patched is moved from here. Setting the patch before the
    // first await lets the caller see the change as soon as the call returns.
    setPatch(id, std::move(patched));
    std::exception_ptr failure;
    try {
        std::shared_ptr<CalendarApi> api = co_await ref().read(calendarApiProvider.future());
        CalendarEvent saved = co_await send(*api);
        if (mounted()) {
            // The saved copy stays as a patch because the refetched list may still carry the older
            // one; apply gives way once the server's copy is strictly newer.
            setPatch(id, saved);
            ref().invalidate(calendarEventsProvider);
        }
        co_return saved;
    } catch (...) {
        failure = std::current_exception();
    }
    // The server copy shows again; the caller tells the user.
    if (mounted()) removePatch(id);
    std::rethrow_exception(failure);
}

engine::Future<CalendarEvent> CalendarMutations::saveEdit(CalendarEvent event, CalendarDraft draft,
                                                          bool notifyAttendees) {
    CalendarEvent patched = event.copyWith(std::string(trimWhitespace(draft.title)),
                                           std::string(trimWhitespace(draft.description)),
                                           std::string(trimWhitespace(draft.location)), draft.start, draft.end,
                                           draft.isAllDay, std::nullopt, draft.attendees);
    // Compared with the event as it was before the edit, so a draft that changes just the title
    // sends no other event field.
    Json patch = draft.toPatchJson(event);
    std::string id = event.id;
    return optimistic(std::move(patched), [id, patch = std::move(patch), notifyAttendees](CalendarApi& api) {
        return api.updateEvent(id, patch, notifyAttendees);
    });
}

engine::Future<CalendarEvent> CalendarMutations::reschedule(CalendarEvent event, DateTime start, DateTime end,
                                                            bool notifyAttendees) {
    CalendarEvent patched = event.copyWith(std::nullopt, std::nullopt, std::nullopt, start, end);
    Json patch = calendarTimeJson(start, end, event.isAllDay);
    std::string id = event.id;
    return optimistic(std::move(patched), [id, patch = std::move(patch), notifyAttendees](CalendarApi& api) {
        return api.updateEvent(id, patch, notifyAttendees);
    });
}

engine::Future<CalendarEvent> CalendarMutations::respond(CalendarEvent event, CalendarResponse response) {
    CalendarEvent patched = event.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt, response);
    std::string id = event.id;
    return optimistic(std::move(patched), [id, response](CalendarApi& api) { return api.respond(id, response); });
}

void CalendarMutations::scheduleDelete(const CalendarEvent& event, bool notifyAttendees) {
    const std::string id = event.id;
    // Dropping the earlier timer cancels it: a second delete at 3 s gives one request at 8 s, not
    // one at 5 s as well.
    pendingDeletes_.erase(id);
    setPatch(id, std::nullopt);
    // The notifier owns the timer, so a strong pointer in the callback would form a cycle.
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    pendingDeletes_[id] = engine::Timer(undoWindow, [weak, id, notifyAttendees] {
        auto owner = std::static_pointer_cast<CalendarMutations>(weak.lock());
        if (!owner || !owner->mounted()) return;
        // Dropping the timer from inside its own callback is safe: it has fired.
        owner->pendingDeletes_.erase(id);
        engine::unawaited(owner->commitDelete(id, notifyAttendees));
    });
}

// Dropping the timer cancels the unsent delete, and dropping the empty patch lets the server's
// event show again.
void CalendarMutations::undoDelete(const CalendarEvent& event) {
    pendingDeletes_.erase(event.id);
    removePatch(event.id);
}

// Nobody awaits this future, so a refusal is reported through the state instead of being rethrown.
engine::Future<void> CalendarMutations::commitDelete(std::string eventId, bool notifyAttendees) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        std::shared_ptr<CalendarApi> api = co_await ref().read(calendarApiProvider.future());
        co_await api->deleteEvent(eventId, notifyAttendees);
    } catch (...) {
        failure = std::current_exception();
    }
    // A reply that comes after the holder went (a change of user) is dropped.
    if (!mounted()) co_return;
    if (failure) {
        removePatch(eventId, std::make_shared<const CalendarMutationFailure>(CalendarMutationFailure{failure}));
        co_return;
    }
    removePatch(eventId);
    ref().invalidate(calendarEventsProvider);
}

const engine::NotifierProvider<CalendarMutations> calendarMutationsProvider =
    engine::notifierProvider<CalendarMutations>("calendarMutationsProvider").userScoped();

}  // namespace vondi

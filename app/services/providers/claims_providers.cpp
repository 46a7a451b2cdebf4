/*
 * Collects the events of all the user's properties into one list, newest first, and cuts pages
 * from it. The list is held by a controller that lives as long as the user's scope; the plain
 * events provider watches it, while the paging notifier only reads it. Turning a page therefore
 * asks the backend for nothing once the list has loaded. While a page is being turned the old one
 * stays as data with a loading mark, which also holds back further moves.
 */
#include "app/services/providers/claims_providers.h"

#include "app/services/api/properties_api.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using EventList = std::vector<vondi::EventPtr>;


// All or nothing: if the roles or the events of one property fail, the whole load fails and the
// events gathered so far are dropped.
engine::Future<EventList> loadAllEvents(engine::Ref ref) {
    std::exception_ptr failure;
    try {
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        auto properties = propertiesOfRoles(co_await PropertiesApi(client).listCurrentUserPropertyRoles());
        EventList events;
        // One property after the other: the backend is not asked in parallel.
        for (const auto& property : properties) {
            vondi::HttpResponse reply = co_await client->get(vondi::apiUrl({"properties", property->id, "events"}));
            for (auto& event : decodeEventList(reply.json())) events.push_back(std::move(event));
        }
        // Events were appended property by property, so only a sort over the whole list gives one
        // order by time; the pages rely on it.
        sortEventsNewestFirst(events);
        co_return events;
    } catch (...) {
        failure = std::current_exception();
    }
    // Callers get a new runtime_error with the text of the cause; the cause's own type is lost
    // here.
    throw std::runtime_error("Failed to load all events: " + vondi::errorText(failure));
}

engine::Future<EventList> loadEvents(engine::Ref ref) {
    // Watched before the first await, so a rebuilt list also rebuilds this provider.
    auto all = ref.watch(allEventsControllerProvider.future());
    std::exception_ptr failure;
    try {
        EventList events = co_await all;
        vondi::logInfo("Events provider: Loaded " + std::to_string(events.size()) + " events");
        co_return events;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Events provider error: " + vondi::errorText(failure));
    std::rethrow_exception(failure);
}

// Serves both the first build and every move. The list is read, not watched, so a change in it
// does not throw the user back to page 0; the new list shows at the next move or refresh.
engine::Future<PaginatedEventsResult> loadPage(engine::Ref ref, std::int64_t page) {
    std::exception_ptr failure;
    try {
        EventList all = co_await ref.read(allEventsControllerProvider.future());
        PaginatedEventsResult result = eventsPage(all, page);
        vondi::logInfo("Paginated events provider: Loaded " + std::to_string(result.events.size()) +
                       " events for page " + std::to_string(page));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Paginated events provider error: " + vondi::errorText(failure));
    std::rethrow_exception(failure);
}

}  // namespace




engine::Future<EventList> AllEventsController::build() { return loadAllEvents(ref()); }

engine::Future<PaginatedEventsResult> PaginatedEventsNotifier::build() { return loadPage(ref(), 0); }

// Cuts page 0 again from the list the controller holds; the controller itself is not invalidated.
engine::Future<void> PaginatedEventsNotifier::refresh() {
    // Keeps the notifier alive across the await, even if its provider is disposed meanwhile; the
    // mounted checks then keep it from setting a state.
    auto self = shared_from_this();
    setState(engine::AsyncValue<PaginatedEventsResult>::loading());
    std::exception_ptr failure;
    std::string stack;
    try {
        PaginatedEventsResult page = co_await loadPage(ref(), 0);
        if (mounted()) setData(std::move(page));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        // Has to be taken inside the handler, where there still is a current exception.
        stack = engine::detail::stackTextForCurrentException();
    }
    if (mounted()) setState(engine::AsyncValue<PaginatedEventsResult>::error(failure, stack));
}

// Does nothing when no page has loaded, when a move is already running or on the last page. The
// ready future lets callers await it all the same.
engine::Future<void> PaginatedEventsNotifier::loadNextPage() {
    const PaginatedEventsResult* current = state().valueOrNull();
    if (!current || current->isLoading || !current->pagination.hasNextPage) return engine::makeReadyFuture();
    return moveTo(current->pagination.currentPage + 1);
}

engine::Future<void> PaginatedEventsNotifier::loadPreviousPage() {
    const PaginatedEventsResult* current = state().valueOrNull();
    // Page 0 is the first, so the number can never go below it.
    if (!current || current->isLoading || current->pagination.currentPage == 0) return engine::makeReadyFuture();
    return moveTo(current->pagination.currentPage - 1);
}

// Callers have made sure that a page is shown, which value() relies on.
engine::Future<void> PaginatedEventsNotifier::moveTo(std::int64_t page) {
    auto self = shared_from_this();
    // A copy, because the next line replaces the state; it is also what is put back if the move
    // fails.
    const PaginatedEventsResult shown = state().value();
    // Sets the loading mark before the first await, so a second click already meets the guards
    // above.
    setData(shown.copyWith(std::nullopt, true));
    std::exception_ptr failure;
    std::string stack;
    try {
        PaginatedEventsResult next = co_await loadPage(ref(), page);
        if (mounted()) setData(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    if (!mounted()) co_return;
    // Puts the old page back with the loading mark off before the error is set; a mark left on
    // would make the guards refuse further moves.
    setData(shown.copyWith(std::nullopt, false));
    setError(failure, stack);
}

const engine::AsyncNotifierProvider<AllEventsController> allEventsControllerProvider =
    engine::asyncNotifierProvider<AllEventsController>("allEventsControllerProvider").userScoped();

const engine::FutureProvider<std::vector<vondi::EventPtr>> eventsProvider =
    engine::futureProvider("eventsProvider", [](engine::Ref& ref) { return loadEvents(ref); })
        .autoDispose()
        .userScoped();

// Dropped once nobody watches it, unlike the full list, so coming back starts at page 0 of a list
// that is already there.
const engine::AsyncNotifierProvider<PaginatedEventsNotifier> paginatedEventsProvider =
    engine::asyncNotifierProvider<PaginatedEventsNotifier>("paginatedEventsProvider").autoDispose().userScoped();

}  // namespace quillory

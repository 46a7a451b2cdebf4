/*
 * Wires the calendar's reads as a chain: the HTTP client gives the API, and the account list, the
 * event lists and the single events load through the API provider they watch. A new client
 * therefore reaches all of them. The account list can also restart itself: while an account awaits
 * its sync, a load starts a timer that invalidates the list's own provider, which runs build
 * again.
 */
#include "vondi_common/calendar/state/calendar_providers.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/providers/http_client_provider.h"

#include <algorithm>

namespace vondi {

namespace {

// The future is taken by value so that the coroutine frame owns it while suspended.
engine::Future<std::shared_ptr<CalendarApi>> apiOn(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<CalendarApi>(co_await client);
}

// The key is a copy, since the family's reference need not outlive the first await.
engine::Future<std::vector<CalendarEvent>> fetchEvents(engine::Future<std::shared_ptr<CalendarApi>> api,
                                                       CalendarEventsKey key) {
    std::shared_ptr<CalendarApi> calendar = co_await api;
    co_return co_await calendar->listEvents(key.range.start, key.scope, key.range.end);
}

engine::Future<CalendarEvent> fetchEvent(engine::Future<std::shared_ptr<CalendarApi>> api, std::string id) {
    std::shared_ptr<CalendarApi> calendar = co_await api;
    co_return co_await calendar->getEvent(std::move(id));
}

}  // namespace

// Mixes the same two fields that equality compares, so equal keys hash alike.
std::size_t CalendarEventsKey::hash() const {
    std::size_t seed = scope.hash();
    engine::hashCombine(seed, range.hash());
    return seed;
}

std::string CalendarEventsKey::toString() const {
    return "(" + scope.id() + ", " + range.start.toIso8601String() + ".." + range.end.toIso8601String() + ")";
}

engine::Future<std::vector<CalendarAccount>> CalendarAccounts::build() {
    // Drops the timer of the build before, so no more than one poll is pending.
    poll_.cancel();
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = std::static_pointer_cast<CalendarAccounts>(weak.lock())) self->poll_.cancel();
    });
    return load(ref().watch(calendarApiProvider.future()));
}

engine::Future<std::vector<CalendarAccount>> CalendarAccounts::load(engine::Future<std::shared_ptr<CalendarApi>> api) {
    auto self = shared_from_this();
    // Taken before the first await, so it stands for the build that started this load; taken
    // later, it could name a newer one.
    const engine::BuildCheck build = ref().currentBuild();
    std::shared_ptr<CalendarApi> calendar = co_await api;
    std::vector<CalendarAccount> accounts = co_await calendar->listAccounts();
    const bool awaiting =
        std::any_of(accounts.begin(), accounts.end(), [](const CalendarAccount& a) { return a.awaitsSync(); });
    // A stale build or a disposed notifier starts nothing.
    if (awaiting && mounted() && build.current()) {
        std::weak_ptr<NotifierBase> weak = weak_from_this();
        // Each firing asks for one new build, whose load decides afresh whether to poll. An
        // account that turns active in the third reply is fetched at 0, 5 and 10 s.
        poll_.start(pollInterval, [weak] {
            auto owner = weak.lock();
            if (!owner || !owner->mounted()) return;
            static_cast<CalendarAccounts&>(*owner).ref().invalidate(calendarAccountsProvider);
        });
    }
    co_return accounts;
}

engine::Future<void> CalendarAccounts::syncNow(CalendarAccount account) {
    auto self = shared_from_this();
    std::shared_ptr<CalendarApi> calendar = co_await ref().read(calendarApiProvider.future());
    co_await calendar->syncAccount(account.identityId);
    // The notifier may have been disposed during the request, and then there is no list to
    // refresh.
    if (!mounted()) co_return;
    ref().invalidate(calendarAccountsProvider);
}

const engine::FutureProvider<std::shared_ptr<CalendarApi>> calendarApiProvider =
    engine::futureProvider("calendarApiProvider",
                           [](engine::Ref& ref) { return apiOn(ref.watch(httpClientProvider.future())); })
        .userScoped();

const engine::AsyncNotifierProvider<CalendarAccounts> calendarAccountsProvider =
    engine::asyncNotifierProvider<CalendarAccounts>("calendarAccountsProvider").userScoped();

const engine::FutureProviderFamily<std::vector<CalendarEvent>, CalendarEventsKey> calendarEventsProvider =
    engine::futureProviderFamily<CalendarEventsKey>(
        "calendarEventsProvider",
        [](engine::Ref& ref, const CalendarEventsKey& key) {
            // The watch happens here, before the coroutine starts, so the dependency is recorded
            // while the provider builds.
            return fetchEvents(ref.watch(calendarApiProvider.future()), key);
        })
        .userScoped();

const engine::FutureProviderFamily<CalendarEvent, std::string> calendarEventProvider =
    engine::futureProviderFamily<std::string>(
        "calendarEventProvider",
        [](engine::Ref& ref, const std::string& id) { return fetchEvent(ref.watch(calendarApiProvider.future()), id); })
        .autoDispose()
        .userScoped();

}  // namespace vondi

#pragma once

// The calendar's reads in the state container: the client, the connected
// accounts (polled while one still syncs), the event lists per scope and
// range, and one event by id. Each holds one user's data, so a change of
// user ends it and drops its late replies.

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/providers.h"
#include "vondi_common/calendar/models/calendar_account.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/calendar/models/calendar_scope.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

class CalendarApi;

// The key of one cached event list: equal when both scopes and both ranges are.
struct CalendarEventsKey {
    CalendarScope scope;
    CalendarRange range;
    using OwnsItsData = void;

    bool operator==(const CalendarEventsKey& other) const = default;
    std::size_t hash() const;
    // "(<scope id>, <start>..<end>)", as provider names show it.
    std::string toString() const;
};

// Follows the container's HTTP client: a new client gives a new API.
extern const engine::FutureProvider<std::shared_ptr<CalendarApi>> calendarApiProvider;

class CalendarAccounts : public engine::AsyncNotifier<std::vector<CalendarAccount>> {
public:
    static constexpr engine::Duration pollInterval = std::chrono::seconds(5);

    // Asks the service to sync the account now, then fetches the list again.
    // A failed request fails the call; the list is left as it was.
    engine::Future<void> syncNow(CalendarAccount account);

protected:
    // While an account still awaits its sync, one 5 s timer fetches the list again.
    engine::Future<std::vector<CalendarAccount>> build() override;

private:
    engine::Future<std::vector<CalendarAccount>> load(engine::Future<std::shared_ptr<CalendarApi>> api);

    engine::Timer poll_;
};

extern const engine::AsyncNotifierProvider<CalendarAccounts> calendarAccountsProvider;

// Kept per key until invalidated; an invalidated member nobody watches waits
// to be read before it fetches again.
extern const engine::FutureProviderFamily<std::vector<CalendarEvent>, CalendarEventsKey> calendarEventsProvider;

// Disposed when nothing watches it.
extern const engine::FutureProviderFamily<CalendarEvent, std::string> calendarEventProvider;

}  // namespace vondi

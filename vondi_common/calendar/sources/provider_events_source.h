#pragma once

// The connected calendars as a calendar source: the provider events of the
// user's accounts, each turned into a drawable entry with what the account
// and the user's part in the event allow.

#include "engine/async/future.h"
#include "vondi_common/calendar/models/calendar_account.h"
#include "vondi_common/calendar/models/calendar_source.h"

#include <functional>
#include <string>
#include <vector>

namespace vondi {

struct CalendarEvent;

// "account:" + identity id: the source id of every entry of that account.
std::string accountSourceId(const std::string& identityId);

class ProviderEventsSource : public CalendarSource {
public:
    using Loader = std::function<engine::Future<std::vector<CalendarEvent>>(CalendarRange, CalendarScope)>;

    ProviderEventsSource(std::vector<CalendarAccount> accounts, Loader loader);

    std::string id() const override { return "provider-events"; }
    std::string label() const override { return "Calendars"; }
    CalendarSourceKind kind() const override { return CalendarSourceKind::providerAccount; }
    // "<identity id>:<canWrite>:<syncEnabled>" per account, joined with ",".
    std::string revision() const override;
    // The loader's events, in order, through entryFor.
    engine::Future<std::vector<CalendarEntry>> fetch(CalendarRange range, CalendarScope scope) override;

    // The entry of one event; an account missing from the list counts as writable.
    CalendarEntry entryFor(const CalendarEvent& event) const;

private:
    std::vector<CalendarAccount> accounts_;
    Loader loader_;
};

}  // namespace vondi

/*
 * Reads a connected account from the service's JSON and derives its label and whether its sync is
 * still pending.
 */
#include "vondi_common/calendar/models/calendar_account.h"

#include "vondi_common/calendar/models/calendar_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"

namespace vondi {

bool CalendarAccount::awaitsSync() const {
    // An account with sync turned off is not waited for, even if its status still says notSynced.
    return syncEnabled && (syncStatus == CalendarSyncStatus::syncing || syncStatus == CalendarSyncStatus::notSynced);
}

std::string CalendarAccount::label() const { return calendarLabel(displayName, email); }

CalendarAccount CalendarAccount::fromJson(const Json& json) {
    requireObject(json, "CalendarAccount");
    CalendarAccount out;
    out.identityId = calendarText(json, "identityId");
    out.provider = CalendarProviderKind::fromJson(presentMember(json, "provider"));
    out.email = calendarText(json, "email");
    out.displayName = calendarText(json, "displayName");
    // The fallback is true, matching the field's default, so an account sent without this flag
    // counts as syncing.
    out.syncEnabled = calendarFlag(json, "syncEnabled", true);
    out.syncStatus = CalendarSyncStatus::fromJson(presentMember(json, "syncStatus"));
    // Without a parsed time the field stays empty, which keeps "no known sync" distinct from a
    // real date.
    if (auto synced = calendarParsedTime(json, "lastSyncedAt")) out.lastSyncedAt = synced->toLocal();
    out.lastError = calendarText(json, "lastError");
    out.canWrite = calendarFlag(json, "canWrite");
    return out;
}

}  // namespace vondi

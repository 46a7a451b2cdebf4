#pragma once

// A provider account connected to the calendar service.

#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace vondi {

class Json;

struct CalendarAccount {
    std::string identityId;
    CalendarProviderKind provider = CalendarProviderKind::google;
    std::string email;
    std::string displayName;
    bool syncEnabled = true;
    CalendarSyncStatus syncStatus = CalendarSyncStatus::notSynced;
    // Local time.
    std::optional<DateTime> lastSyncedAt;
    std::string lastError;
    bool canWrite = false;

    // Sync is on and has not finished yet (syncing or never synced).
    bool awaitsSync() const;
    // The trimmed display name, else the e-mail.
    std::string label() const;

    // Raises TypeError for a non-object or a member of the wrong JSON type.
    static CalendarAccount fromJson(const Json& json);
};

}  // namespace vondi

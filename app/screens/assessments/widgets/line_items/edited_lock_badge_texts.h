#pragma once

// The lock badge's tooltip: who set a value and how long ago. Pure, so the
// badge and its hosts' tests read it without a display.

#include "engine/async/clock.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace quillory {

struct EditedLockBadgeTexts {
    // Whole minutes, hours and days, truncated; under a minute and any
    // negative duration (a time in the future) read "just now".
    static std::string ago(engine::Duration elapsed);
    // "Set by <who>[ · <ago>] — automation won't overwrite". who is the
    // trimmed name, else "an agent" or "the system" by source, else "a person".
    static std::string message(const std::optional<vondi::DateTime>& at, const std::optional<std::string>& byName,
                               const vondi::DateTime& now, const std::optional<std::string>& source);
};

}  // namespace quillory

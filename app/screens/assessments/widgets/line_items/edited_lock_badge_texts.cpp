#include "app/screens/assessments/widgets/line_items/edited_lock_badge_texts.h"

#include "vondi_common/utils/text.h"

#include <chrono>

namespace quillory {

std::string EditedLockBadgeTexts::ago(engine::Duration elapsed) {
    using namespace std::chrono;
    if (elapsed < minutes(1)) return "just now";
    if (elapsed < hours(1)) return std::to_string(duration_cast<minutes>(elapsed).count()) + " min ago";
    if (elapsed < hours(24)) return std::to_string(duration_cast<hours>(elapsed).count()) + " h ago";
    return std::to_string(duration_cast<hours>(elapsed).count() / 24) + " d ago";
}

std::string EditedLockBadgeTexts::message(const std::optional<vondi::DateTime>& at,
                                          const std::optional<std::string>& byName, const vondi::DateTime& now,
                                          const std::optional<std::string>& source) {
    std::string who = byName ? std::string(vondi::trimWhitespace(*byName)) : std::string();
    if (who.empty()) {
        if (source == "agent") {
            who = "an agent";
        } else if (source == "system") {
            who = "the system";
        } else {
            who = "a person";
        }
    }
    const std::string when = at ? " · " + ago(now.difference(*at)) : std::string();
    return "Set by " + who + when + " — automation won't overwrite";
}

}  // namespace quillory

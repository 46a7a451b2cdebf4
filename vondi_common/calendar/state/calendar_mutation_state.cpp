/*
 * Lays the patches over a server list in a single in-place pass: events that stay are packed
 * towards the front and the leftover tail is cut off at the end, which keeps their order.
 */
#include "vondi_common/calendar/state/calendar_mutations.h"

#include <cstddef>
#include <utility>

namespace vondi {

std::vector<CalendarEvent> CalendarMutationState::apply(std::vector<CalendarEvent> events) const {
    if (patches.empty()) return events;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        CalendarEvent& server = events[i];
        const auto found = patches.find(server.id);
        if (found == patches.end()) {
            // Avoids moving an event onto itself; kept falls behind i only after a pending delete
            // has left a gap.
            if (kept != i) events[kept] = std::move(server);
            ++kept;
            continue;
        }
        const std::optional<CalendarEvent>& patch = found->second;
        if (!patch) continue;  // its delete is pending
        // A missing date on either side counts as not newer, so the patch stays.
        const bool serverNewer = server.updatedAt && patch->updatedAt && server.updatedAt->isAfter(*patch->updatedAt);
        if (serverNewer) {
            if (kept != i) events[kept] = std::move(server);
        } else {
            events[kept] = *patch;
        }
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    return events;
}

}  // namespace vondi

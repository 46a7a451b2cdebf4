#pragma once

// What the product's calendar hooks decide, apart from any widget.

#include "vondi_common/calendar/calendar_config.h"
#include "vondi_common/crm/contact_filters.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vondi {
struct CalendarEntry;
struct ContactPage;
}  // namespace vondi

namespace quillory {

inline constexpr std::size_t kGuestSuggestionLimit = 8;
inline constexpr const char* kCalendarConnectDestination = "/settings/email/preferences?tab=send-from";
inline constexpr const char* kCalendarConnectFallback = "Could not start calendar sign-in.";

// The contact list query behind the guest field: the query as search text, no
// tag or category, the first eight.
vondi::ContactsFilters guestSearchFilters(const std::string& query);
// One suggestion per contact with an e-mail address, in the page's order.
std::vector<vondi::CalendarContactSuggestion> guestSuggestions(const vondi::ContactPage& page);

struct AssessmentChip {
    std::string assessmentId;
    std::string label;
    // "/assessments/<id>", the id one encoded segment.
    std::string location;
    bool operator==(const AssessmentChip&) const = default;
};
// One chip per assessment link, in order; the label or "Open assessment".
std::vector<AssessmentChip> assessmentChips(const vondi::CalendarEntry& entry);

}  // namespace quillory

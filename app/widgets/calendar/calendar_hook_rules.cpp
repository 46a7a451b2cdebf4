#include "app/widgets/calendar/calendar_hook_rules.h"

#include "engine/router/location.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/crm/contact_list_records.h"

namespace quillory {

vondi::ContactsFilters guestSearchFilters(const std::string& query) {
    vondi::ContactsFilters filters;
    filters.search = query;
    filters.offset = 0;
    filters.limit = static_cast<std::int64_t>(kGuestSuggestionLimit);
    return filters;
}

std::vector<vondi::CalendarContactSuggestion> guestSuggestions(const vondi::ContactPage& page) {
    std::vector<vondi::CalendarContactSuggestion> out;
    for (const auto& contact : page.items) {
        if (!contact.email || contact.email->empty()) continue;
        out.push_back({*contact.email, contact.displayName, contact.uid});
    }
    return out;
}

std::vector<AssessmentChip> assessmentChips(const vondi::CalendarEntry& entry) {
    std::vector<AssessmentChip> out;
    for (const auto& link : entry.links) {
        if (link.type != vondi::CalendarLinkedType::assessment || link.id.empty()) continue;
        out.push_back({link.id, link.label.empty() ? std::string("Open assessment") : link.label,
                       "/assessments/" + engine::encodeComponent(link.id)});
    }
    return out;
}

}  // namespace quillory

/*
 * Turns a count or an inspection summary into the short texts of a site-visit card, with an empty
 * optional where there is nothing to show.
 */
#include "app/screens/inspections/assessment/site_visit_card_rules.h"

#include "app/screens/inspections/list/inspection_list_rules.h"
#include "app/services/api/inspection_api.h"

namespace quillory {

std::string siteVisitSectionHeader(std::size_t count) {
    return count == 0 ? std::string("Site visits") : "Site visits (" + std::to_string(count) + ")";
}

std::optional<std::string> siteVisitCardDate(const InspectionSummary& summary) {
    std::optional<vondi::DateTime> at = inspectionStartedAt(summary);
    if (!at) return std::nullopt;
    // Converting to local time before cutting gives the user's own calendar day near midnight. The
    // first ten characters of the ISO text are the date: "2024-03-05T09:10:00" gives "2024-03-05".
    return at->toLocal().toIso8601String().substr(0, 10);
}

std::optional<std::string> siteVisitAlsoOnText(const InspectionSummary& summary, const std::string& assessmentId) {
    std::string names;
    for (const vondi::InspectionRef& assessment : summary.assessments) {
        // The assessment the card is shown under is skipped, so a visit on that one alone leaves
        // the list empty and yields none.
        if (assessment.id == assessmentId) continue;
        if (!names.empty()) names += ", ";
        names += assessment.name.empty() ? std::string("another assessment") : assessment.name;
    }
    if (names.empty()) return std::nullopt;
    return "Also on " + names;
}

}  // namespace quillory

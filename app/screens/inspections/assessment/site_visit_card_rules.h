#pragma once

// What the assessment's site-visit section and its cards say, without widgets.

#include <cstddef>
#include <optional>
#include <string>

namespace quillory {

struct InspectionSummary;

// "Site visits" without visits, else "Site visits (<n>)".
std::string siteVisitSectionHeader(std::size_t count);

// The start (else creation) time in local time as "YYYY-MM-DD"; none when neither is known.
std::optional<std::string> siteVisitCardDate(const InspectionSummary& summary);

// "Also on " with the names of the visit's other assessments (nameless:
// "another assessment"); none when the visit is on no other.
std::optional<std::string> siteVisitAlsoOnText(const InspectionSummary& summary, const std::string& assessmentId);

}  // namespace quillory

#pragma once

// What the site-visit list shows, without widgets: which summaries match the
// search and filters, which scope and counts the tabs show, and what a tile
// says and opens.

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_controller.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct AppSemanticColors;
}

namespace quillory {

enum class InspectionJobFilter { any, onJob, notOnJob };

struct InspectionListQuery {
    std::string search;
    std::optional<vondi::InspectionStatus> status;
    InspectionJobFilter job = InspectionJobFilter::any;
};

// The trimmed search is non-empty or a filter is set.
bool inspectionListFiltered(const InspectionListQuery& query);
// needle: the trimmed, lower-cased search (see inspectionSearchNeedle).
bool inspectionMatches(const InspectionSummary& summary, const InspectionListQuery& query, const std::string& needle);
std::string inspectionSearchNeedle(const std::string& search);

struct InspectionListShown {
    bool othersPresent = false;
    vondi::EntityListScope scope = vondi::EntityListScope::mine;
    // The matching summaries for team, their own ones for mine; reply order.
    std::vector<InspectionSummary> items;
    std::int64_t mineCount = 0;
    std::int64_t matchingCount = 0;
};

// stored counts only while someone else's visit is listed.
InspectionListShown inspectionListShown(const std::vector<InspectionSummary>& all, const InspectionListQuery& query,
                                        vondi::EntityListScope stored);

// "Not on a job", "Job: <name>" or "Jobs: <a>, <b>"; ids stand in for empty names.
std::string inspectionSubtitle(const InspectionSummary& summary);

enum class InspectionFactKind { observations, photos, clips };
struct InspectionFact {
    InspectionFactKind kind;
    std::string number;
    std::string text;
    bool operator==(const InspectionFact&) const = default;
};
// Observations and photos always; clips only when there is one.
std::vector<InspectionFact> inspectionFacts(const InspectionSummary& summary);

// The inspector's name, empty when unknown.
std::string inspectionInspectorName(const InspectionSummary& summary);
// "Inspector: <name>", or "Inspector: Unknown".
std::string inspectionInspectorTooltip(const InspectionSummary& summary);
// The start time, else the creation time.
std::optional<vondi::DateTime> inspectionStartedAt(const InspectionSummary& summary);

bool inspectionSignedOff(const InspectionSummary& summary);
// "In progress" or "Signed off".
std::string inspectionStatusText(const InspectionSummary& summary);
// In progress in the open colour, signed off in the done colour.
vondi::Argb inspectionStatusColor(bool signedOff, const vondi::AppSemanticColors& colors);

// The visit, with its assessment when it is on exactly one.
InspectionTarget inspectionTileTarget(const InspectionSummary& summary);
// "/assessments/<id>?chat=1", the id one encoded path segment.
std::string generatedAssessmentLocation(const std::string& assessmentId);

}  // namespace quillory

#pragma once

// The user's project list as plain data: its order, what pickers offer, the
// revision that guards a write and the bodies the project list notifier sends.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/project_management/utils/line_item_type_rules.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class DateTime;

// What a new project starts with. Empty texts are left out of the body.
struct CreateProjectRequest {
    std::string name{};
    std::string description{};
    ProcessingStatus status = ProcessingStatus::notStarted;
    std::string clientId{};
    std::string currency{};
    std::optional<std::int64_t> contractSumCents{};
    ProjectOperatingType operatingType = ProjectOperatingType::construction;
};

bool isArchivedProject(const Assessment& project);

// Newer "updatedAt" first; projects without one after all others, in the
// order they came (stable).
void sortProjects(std::vector<AssessmentPtr>& projects);

// The projects that are not archived, plus the archived one whose id is
// selectedId (a picker still shows its current choice), in input order.
std::vector<AssessmentPtr> pickableProjects(const std::vector<AssessmentPtr>& projects,
                                            const std::optional<std::string>& selectedId);

// What a guarded write expects the project to be at: its revision, else its
// update time in UTC as ISO-8601, else null.
Json expectedRevision(const Assessment& project);

// {"name", "description"?, "status", "clientId"?, "currency"?, "contractSumCents"?, "operatingType"}
Json createProjectBody(const CreateProjectRequest& request);
// The caller's fields with "expectedUpdatedAt" set (null allowed).
Json updateProjectBody(const Assessment& project, Json fields);
// The two dates as local calendar days; "expectedUpdatedAt" only when the
// project has a revision or an update time.
Json programmeBaselineBody(const Assessment& project, const DateTime& commencement, const DateTime& completion);
Json locationBody(const std::string& address, double latitude, double longitude);

// A list reply's projects (a JSON array of objects, else TypeError; text that
// is not JSON, FormatException), sorted.
std::vector<AssessmentPtr> decodeProjectList(std::string_view body);
// A write reply's project (one object, else TypeError).
AssessmentPtr decodeProjectReply(std::string_view body);

// A role's wire name as memberships hold it: trimmed and upper case; none
// when nothing is left.
std::optional<std::string> membershipRoleName(std::string_view wireName);

}  // namespace vondi

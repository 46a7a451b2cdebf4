#pragma once

// The project linked to an assessment: reading it, creating it from the
// assessment (or opening the one already linked), and setting its programme
// baseline with an optimistic concurrency check.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/linked_project_summary.h"
#include "vondi_common/utils/date_time.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct ProjectLinkOutcome {
    vondi::LinkedProjectSummary project;
    // True when the assessment had a project already, which was fetched instead of created.
    bool alreadyLinked = false;
};

class ProjectLinkGateway {
public:
    virtual ~ProjectLinkGateway() = default;

    // None when the assessment has no project.
    virtual engine::Future<std::optional<vondi::LinkedProjectSummary>> fetchLinkedProject(std::string assessmentId) = 0;
    // A 409 naming the project already linked gives that project (alreadyLinked).
    virtual engine::Future<ProjectLinkOutcome> createOrOpen(
        std::string assessmentId, std::optional<std::string> name = std::nullopt,
        std::optional<vondi::DateTime> commencementDate = std::nullopt,
        std::optional<vondi::DateTime> contractCompletionDate = std::nullopt) = 0;
    // A 409 whose project already has the requested dates gives that project.
    virtual engine::Future<vondi::LinkedProjectSummary> setProgrammeBaseline(
        vondi::LinkedProjectSummary project, vondi::DateTime commencementDate,
        std::optional<vondi::DateTime> contractCompletionDate = std::nullopt) = 0;
};

// Bound to the container: reads the HTTP client afresh on every call.
class ProjectLinkApi : public ProjectLinkGateway {
public:
    explicit ProjectLinkApi(engine::Ref ref) : ref_(std::move(ref)) {}

    engine::Future<std::optional<vondi::LinkedProjectSummary>> fetchLinkedProject(std::string assessmentId) override;
    engine::Future<ProjectLinkOutcome> createOrOpen(
        std::string assessmentId, std::optional<std::string> name = std::nullopt,
        std::optional<vondi::DateTime> commencementDate = std::nullopt,
        std::optional<vondi::DateTime> contractCompletionDate = std::nullopt) override;
    engine::Future<vondi::LinkedProjectSummary> setProgrammeBaseline(
        vondi::LinkedProjectSummary project, vondi::DateTime commencementDate,
        std::optional<vondi::DateTime> contractCompletionDate = std::nullopt) override;

private:
    engine::Ref ref_;
};

// "0987-07-09": the date's own calendar fields, no time-zone conversion.
std::string projectDateText(const vondi::DateTime& date);
// Same year, month and day; false when the project's date is none.
bool sameProjectDate(const std::optional<vondi::DateTime>& projectDate, const vondi::DateTime& requested);

// What a 409 reply body says, read defensively (anything unreadable is none):
// the id of the project the assessment is already linked to (non-empty text) ...
std::optional<std::string> linkedProjectIdFromConflict(const std::string& body);
// ... and the project a baseline update conflicted with.
std::optional<vondi::LinkedProjectSummary> conflictingProjectFromBody(const std::string& body);

// Kept for the whole run.
extern const engine::Provider<std::shared_ptr<ProjectLinkGateway>> projectLinkApiProvider;
// Keyed by assessment id; kept once created and refreshed only by invalidation.
extern const engine::FutureProviderFamily<std::optional<vondi::LinkedProjectSummary>, std::string>
    linkedProjectProvider;

// For screens: create or open the assessment's project with no name and no dates.
engine::Future<ProjectLinkOutcome> createOrOpenProject(engine::Ref screen, std::string assessmentId);

}  // namespace quillory

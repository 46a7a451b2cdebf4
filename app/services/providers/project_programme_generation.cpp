/*
 * Records requests to generate a project programme and works out which phase to display. The phase
 * is computed afresh from the controller's state, the linked project's status and the agent
 * session, and nothing is stored.
 */
#include "app/services/providers/project_programme_generation.h"

#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/processing_status.h"

#include <stdexcept>
#include <utility>

namespace quillory {

const engine::NotifierFamily<ProjectProgrammeGenerationController> projectProgrammeGenerationControllerProvider =
    engine::notifierFamily<ProjectProgrammeGenerationController>("projectProgrammeGenerationControllerProvider")
        .userScoped();

engine::Future<void> ProjectProgrammeGenerationController::generate(ProjectProgrammeGenerationInput input,
                                                                    std::function<void()> onProjectCreated) {
    // The input is recorded and the callback replaced before the failure check, so a failing call
    // leaves its trace too.
    inputs_.push_back(std::move(input));
    projectCreated_ = std::move(onProjectCreated);
    if (failNextWith) {
        // Cleared as it is read, so it fails one call only. The error arrives through the future,
        // not as a direct throw.
        auto text = *std::exchange(failNextWith, std::nullopt);
        return engine::makeErrorFuture<void>(std::runtime_error(text));
    }
    return engine::makeReadyFuture();
}

// The order of the checks sets the priority: running work hides old errors, and success hides them
// too.
ProjectProgrammeDisplayPhase projectProgrammePhase(const ProjectProgrammeGenerationState& state,
                                                   const std::optional<vondi::LinkedProjectSummary>& project,
                                                   const vondi::GoAgentSessionState& session) {
    using vondi::ProcessingStatus;
    const std::optional<ProcessingStatus> status =
        project ? std::optional<ProcessingStatus>(ProcessingStatus::fromString(project->status)) : std::nullopt;
    // Without a project this is false for every status.
    auto is = [&](ProcessingStatus::Value value) { return status && *status == value; };
    if (state.isGenerating || is(ProcessingStatus::queued) || is(ProcessingStatus::inPreProcessing) ||
        is(ProcessingStatus::inProgress)) {
        return ProjectProgrammeDisplayPhase::generating;
    }
    // A project marked errored whose session is occupied again shows as generating; a succeeded
    // one stays ready.
    if (session.runtimeStatus.isOccupied() && !is(ProcessingStatus::succeeded)) {
        return ProjectProgrammeDisplayPhase::generating;
    }
    if (is(ProcessingStatus::succeeded)) return ProjectProgrammeDisplayPhase::ready;
    if (state.error || is(ProcessingStatus::errored) || is(ProcessingStatus::cancelled) ||
        is(ProcessingStatus::expired) || session.error) {
        return ProjectProgrammeDisplayPhase::failed;
    }
    return ProjectProgrammeDisplayPhase::incomplete;
}

}  // namespace quillory

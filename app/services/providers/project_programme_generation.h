#pragma once

// Whether a project programme is being generated for an assessment, and how
// a programme's progress reads from the generation, its project and the
// project's agent session.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/linked_project_summary.h"
#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct GoAgentSessionState;
}

namespace quillory {

struct ProjectProgrammeGenerationState {
    // A generation runs in this client.
    bool isGenerating = false;
    // The project the generation created.
    std::optional<vondi::LinkedProjectSummary> project;
    std::optional<std::string> error;
};

// What the programme dialog answered, for the assessment the project comes from.
struct ProjectProgrammeGenerationInput {
    std::string sourceAssessmentId;
    std::string projectName;
    vondi::DateTime commencementDate;
    std::optional<vondi::DateTime> contractCompletionDate;
    std::optional<std::string> instructions;
};

// Keyed by assessment id; the generation itself is started by the programme dialog's flow.
class ProjectProgrammeGenerationController
    : public engine::Notifier<ProjectProgrammeGenerationState, std::string> {
public:
    // Least form until the generation is built: records the input and keeps
    // the project-created callback; fails with failNextWith when set.
    engine::Future<void> generate(ProjectProgrammeGenerationInput input, std::function<void()> onProjectCreated);

    const std::vector<ProjectProgrammeGenerationInput>& generatedInputs() const { return inputs_; }
    // The callback of the latest generate, for the caller's test to run.
    const std::function<void()>& projectCreated() const { return projectCreated_; }
    std::optional<std::string> failNextWith;

protected:
    ProjectProgrammeGenerationState build(const std::string&) override { return {}; }

private:
    std::vector<ProjectProgrammeGenerationInput> inputs_;
    std::function<void()> projectCreated_;
};

extern const engine::NotifierFamily<ProjectProgrammeGenerationController>
    projectProgrammeGenerationControllerProvider;

enum class ProjectProgrammeDisplayPhase : std::uint8_t { generating, ready, failed, incomplete };

ProjectProgrammeDisplayPhase projectProgrammePhase(const ProjectProgrammeGenerationState& state,
                                                   const std::optional<vondi::LinkedProjectSummary>& project,
                                                   const vondi::GoAgentSessionState& session);

}  // namespace quillory

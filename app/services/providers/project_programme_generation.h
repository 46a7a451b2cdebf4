#pragma once

// Whether a project programme is being generated for an assessment, and how
// a programme's progress reads from the generation, its project and the
// project's agent session.

#include "engine/state/state.h"
#include "vondi_common/models/linked_project_summary.h"

#include <cstdint>
#include <optional>
#include <string>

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

// Keyed by assessment id; the generation itself is started by the programme dialog's flow.
class ProjectProgrammeGenerationController
    : public engine::Notifier<ProjectProgrammeGenerationState, std::string> {
protected:
    ProjectProgrammeGenerationState build(const std::string&) override { return {}; }
};

extern const engine::NotifierFamily<ProjectProgrammeGenerationController>
    projectProgrammeGenerationControllerProvider;

enum class ProjectProgrammeDisplayPhase : std::uint8_t { generating, ready, failed, incomplete };

ProjectProgrammeDisplayPhase projectProgrammePhase(const ProjectProgrammeGenerationState& state,
                                                   const std::optional<vondi::LinkedProjectSummary>& project,
                                                   const vondi::GoAgentSessionState& session);

}  // namespace quillory

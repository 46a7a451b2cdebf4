#pragma once

// Where a tender assessment stands, from the facts the tender screen already
// holds, and which step of the guided stepper that stage lights.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <vector>

namespace quillory {

enum class AssessmentLifecycleStage { create, addInputs, indexing, ready, running, summaryView };

// First rule that applies wins: a summary or a line item, then any kind of
// run, then the files (none: ready once a site visit exists).
AssessmentLifecycleStage deriveAssessmentLifecycleStage(const std::vector<vondi::AssessmentFilePtr>& files,
                                                        bool assessmentRunning, bool hasLineItems, bool hasSummary,
                                                        bool guidedRunRequested, bool summaryGenerating,
                                                        int inspectionCount);

struct AssessmentLifecycleStageX {
    // None for the summary view, which has no step. The full layout maps no
    // stage to "Add inputs": that step is reached only by tapping it.
    static std::optional<int> stepperIndexFor(AssessmentLifecycleStage stage, bool isBasicAssessment);
};

}  // namespace quillory

#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"

#include "vondi_common/models/assessment_file.h"

#include <algorithm>

namespace quillory {

AssessmentLifecycleStage deriveAssessmentLifecycleStage(const std::vector<vondi::AssessmentFilePtr>& files,
                                                        bool assessmentRunning, bool hasLineItems, bool hasSummary,
                                                        bool guidedRunRequested, bool summaryGenerating,
                                                        int inspectionCount) {
    using vondi::ProcessingStatus;
    if (hasSummary || hasLineItems) return AssessmentLifecycleStage::summaryView;
    if (summaryGenerating || assessmentRunning || guidedRunRequested) return AssessmentLifecycleStage::running;
    if (files.empty())
        return inspectionCount >= 1 ? AssessmentLifecycleStage::ready : AssessmentLifecycleStage::create;
    // A null entry counts as a file the server has not looked at yet.
    auto statusOf = [](const vondi::AssessmentFilePtr& file) {
        return file ? file->status : std::optional<ProcessingStatus>{};
    };
    const bool noneStarted = std::all_of(files.begin(), files.end(), [&](const auto& file) {
        auto status = statusOf(file);
        return !status || *status == ProcessingStatus::notStarted || *status == ProcessingStatus::queued;
    });
    if (noneStarted) return AssessmentLifecycleStage::addInputs;
    const bool allSucceeded = std::all_of(files.begin(), files.end(), [&](const auto& file) {
        auto status = statusOf(file);
        return status && *status == ProcessingStatus::succeeded;
    });
    return allSucceeded ? AssessmentLifecycleStage::ready : AssessmentLifecycleStage::indexing;
}

std::optional<int> AssessmentLifecycleStageX::stepperIndexFor(AssessmentLifecycleStage stage, bool isBasicAssessment) {
    switch (stage) {
        case AssessmentLifecycleStage::create: return 0;
        case AssessmentLifecycleStage::addInputs:
        case AssessmentLifecycleStage::indexing:
        case AssessmentLifecycleStage::ready: return isBasicAssessment ? 1 : 2;
        case AssessmentLifecycleStage::running: return isBasicAssessment ? 1 : 3;
        case AssessmentLifecycleStage::summaryView: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quillory

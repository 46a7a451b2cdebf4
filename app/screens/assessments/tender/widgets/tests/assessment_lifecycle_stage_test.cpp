#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"

#include "vondi_common/models/assessment_file.h"

#include <gtest/gtest.h>

namespace {

using quillory::AssessmentLifecycleStage;
using quillory::AssessmentLifecycleStageX;
using quillory::deriveAssessmentLifecycleStage;
using vondi::ProcessingStatus;
using Status = std::optional<ProcessingStatus>;

std::vector<vondi::AssessmentFilePtr> filesWith(std::vector<Status> statuses) {
    std::vector<vondi::AssessmentFilePtr> files;
    for (auto status : statuses) {
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(files.size()));
        file->status = status;
        files.push_back(file);
    }
    return files;
}

struct StageCase {
    const char* name;
    std::vector<Status> files;
    bool running = false, lineItems = false, summary = false, guided = false, generating = false;
    int inspections = 0;
    AssessmentLifecycleStage expected;
};

TEST(AssessmentLifecycleStage, DerivesTheFirstRuleThatApplies) {
    using S = ProcessingStatus;
    using St = AssessmentLifecycleStage;
    const std::vector<StageCase> cases = {
        {"line item while indexing", {S::inProgress}, false, true, false, false, false, 0, St::summaryView},
        {"summary beats a run", {}, true, false, true, false, false, 0, St::summaryView},
        {"no files, one visit", {}, false, false, false, false, false, 1, St::ready},
        {"no files, no visit", {}, false, false, false, false, false, 0, St::create},
        {"queued and not started", {S::queued, S::notStarted, std::nullopt}, false, false, false, false, false, 0,
         St::addInputs},
        {"one in progress", {S::succeeded, S::inProgress}, false, false, false, false, false, 0, St::indexing},
        {"one errored", {S::succeeded, S::errored}, false, false, false, false, false, 0, St::indexing},
        {"queued beside succeeded", {S::succeeded, S::queued}, false, false, false, false, false, 0, St::indexing},
        {"all succeeded", {S::succeeded, S::succeeded}, false, false, false, false, false, 3, St::ready},
        {"assessment running", {S::queued}, true, false, false, false, false, 0, St::running},
        {"guided run asked for", {}, false, false, false, true, false, 0, St::running},
        {"summary generating", {S::succeeded}, false, false, false, false, true, 0, St::running},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deriveAssessmentLifecycleStage(filesWith(c.files), c.running, c.lineItems, c.summary, c.guided,
                                                 c.generating, c.inspections),
                  c.expected)
            << c.name;
    }
}

TEST(AssessmentLifecycleStage, MapsStagesToSteps) {
    using St = AssessmentLifecycleStage;
    struct Row {
        St stage;
        std::optional<int> full, basic;
    };
    const std::vector<Row> rows = {
        {St::create, 0, 0},  {St::addInputs, 2, 1}, {St::indexing, 2, 1},
        {St::ready, 2, 1},   {St::running, 3, 1},   {St::summaryView, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AssessmentLifecycleStageX::stepperIndexFor(row.stage, false), row.full) << int(row.stage);
        EXPECT_EQ(AssessmentLifecycleStageX::stepperIndexFor(row.stage, true), row.basic) << int(row.stage);
    }
}

}  // namespace

// Arbitrary tool names, tool contexts and agent statuses through the guided
// running card's phase and status line, and arbitrary file status lists and
// flags through the lifecycle stage. The first byte picks the run kind and
// the stage flags, the second the agent status; the rest is the tool name, a
// zero byte, the context, a zero byte, then one byte per file status.
#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"
#include "app/screens/assessments/tender/widgets/guided_run_activity.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/services/chat/tool_labels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzing::require;
using quillory::AssessmentLifecycleStage;
using quillory::GuidedRunKind;

constexpr int kStatusValues = 22;  // ProcessingStatus's values, then "none"

std::string_view takeUntilZero(std::string_view& rest) {
    const auto end = rest.find('\0');
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return part;
}

void checkTexts(std::uint8_t flags, std::uint8_t statusByte, std::string_view tool, std::string_view context) {
    const auto assessment = quillory::guidedPhaseOfTool(GuidedRunKind::assessment, tool);
    const auto summary = quillory::guidedPhaseOfTool(GuidedRunKind::summary, tool);
    require(assessment.has_value() == summary.has_value(), "both kinds know the same tools", std::string(tool));
    if (assessment) {
        require(*assessment >= 0 && *assessment <= 4, "assessment phase in range", std::string(tool));
        require(*summary == (*assessment == 4 ? 1 : 0), "summary phase follows", std::string(tool));
    }
    const quillory::GuidedRunActivity activity{bool(flags & 1),
                                               vondi::AgentStatus(vondi::AgentStatus::Value(statusByte % 14)),
                                               std::string(tool), std::string(context)};
    const bool started = flags & 2;
    const std::string line = quillory::guidedStatusLine(started, activity);
    require(!line.empty(), "a status line", line);
    if (!started) {
        require(line == "Waiting to start", "not started", line);
        return;
    }
    const auto label = vondi::agentToolLabel(tool);
    if (label && !context.empty()) {
        require(line == std::string(*label) + ": " + std::string(context), "label and context", line);
    } else if (label) {
        require(line == std::string(*label) + "…", "label alone", line);
    } else {
        require(line.size() >= 3 && line.substr(line.size() - 3) == "…", "a status by agent status", line);
    }
    require(quillory::guidedStatusLine(started, std::nullopt) == "Working…", "no activity", line);
}

void checkStage(std::uint8_t flags, std::string_view statuses) {
    std::vector<vondi::AssessmentFilePtr> files;
    bool allSucceeded = true, noneStarted = true;
    for (unsigned char byte : statuses) {
        auto file = std::make_shared<vondi::AssessmentFile>("f");
        const int value = byte % (kStatusValues + 1);
        if (value < kStatusValues) file->status = vondi::ProcessingStatus(vondi::ProcessingStatus::Value(value));
        const bool waiting = !file->status || *file->status == vondi::ProcessingStatus::notStarted ||
                             *file->status == vondi::ProcessingStatus::queued;
        noneStarted = noneStarted && waiting;
        allSucceeded = allSucceeded && file->status && *file->status == vondi::ProcessingStatus::succeeded;
        // Now and then no record at all, as a list with holes would hold.
        files.push_back(byte == 0xFF ? nullptr : file);
        if (byte == 0xFF) allSucceeded = false;
    }
    const bool running = flags & 4, lineItems = flags & 8, summary = flags & 16, guided = flags & 32,
               generating = flags & 64;
    const int visits = flags & 128 ? 1 : 0;
    const auto stage =
        quillory::deriveAssessmentLifecycleStage(files, running, lineItems, summary, guided, generating, visits);
    using St = AssessmentLifecycleStage;
    const std::string what(statuses);
    if (summary || lineItems) {
        require(stage == St::summaryView, "a summary or a line item", what);
    } else if (running || guided || generating) {
        require(stage == St::running, "a run", what);
    } else if (files.empty()) {
        require(stage == (visits ? St::ready : St::create), "no files", what);
    } else if (noneStarted) {
        require(stage == St::addInputs, "nothing started", what);
    } else {
        require(stage == (allSucceeded ? St::ready : St::indexing), "indexing or ready", what);
    }
    for (bool basic : {false, true}) {
        const auto step = quillory::AssessmentLifecycleStageX::stepperIndexFor(stage, basic);
        require(step.has_value() == (stage != St::summaryView), "a step for every shown stage", what);
        if (step) require(*step >= 0 && *step <= (basic ? 1 : 3), "the step exists", what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string_view tool = takeUntilZero(rest);
    const std::string_view context = takeUntilZero(rest);
    checkTexts(data[0], data[1], tool, context);
    checkStage(data[0], rest);
    return 0;
}

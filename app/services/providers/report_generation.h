#pragma once

// What a report is generated with, and the start of its generation by the
// assessment's agent.

#include "app/services/api/report_templates_api.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/report_line_item_display_options.h"

#include <functional>
#include <optional>

namespace quillory {

struct ReportGenerationOptions {
    vondi::ReportLineItemDisplayOptions lineItemDisplayOptions;
    std::optional<ReportTemplate> reportTemplate;
};

using ReportGenerationStarter = std::function<engine::Future<vondi::ReportPtr>(
    vondi::AssessmentPtr assessment, ReportGenerationOptions options, engine::Ref ref)>;

// What startAssessmentReportGeneration runs; tests and the agent's own
// generation service put theirs here. The one in place needs a started agent
// session of the assessment, creates the draft in progress with the options
// and restores a minimised chat panel.
extern const engine::Provider<ReportGenerationStarter> reportGenerationStarterProvider;

// Fails with the starter's error: "The assessment assistant is not ready yet.
// Try again in a moment." or "Could not create the report draft…".
engine::Future<vondi::ReportPtr> startAssessmentReportGeneration(vondi::AssessmentPtr assessment,
                                                                 ReportGenerationOptions options, engine::Ref ref);

}  // namespace quillory

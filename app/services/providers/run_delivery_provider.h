#pragma once

// How the agent's run results are delivered for one assessment, and the
// anchored summary edit last sent to the agent.

#include "app/services/report_renderer/render_payloads.h"
#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace quillory {

// An edit request anchored in the rendered assessment summary.
struct AssessmentSummaryAnchoredEdit {
    std::string instruction;
    std::string anchor;
    std::string selectedText;
    AssessmentSummaryEditConstraint constraint;

    // Sent as "tool_constraints".
    vondi::Json toolConstraints() const;
};

// Keyed by assessment id: the delivery that applies now for the assessment's
// chat, following every change of it. Kept.
extern const engine::FutureProviderFamily<vondi::ChatDeliverySelection, std::string> assessmentRunDeliveryProvider;

// Keyed by assessment id: the anchored edit last sent, or none. Kept.
extern const engine::StateProviderFamily<std::optional<AssessmentSummaryAnchoredEdit>, std::string>
    assessmentSummaryEditScopeProvider;

// Same assessment, anchor and block as current; false without a current edit.
bool isCurrentAssessmentSummaryEditScope(const std::optional<AssessmentSummaryAnchoredEdit>& current,
                                         const AssessmentSummaryAnchoredEdit& edit);

}  // namespace quillory

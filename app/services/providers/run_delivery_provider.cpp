#include "app/services/providers/run_delivery_provider.h"

#include "vondi_common/providers/chat/chat_delivery_providers.h"

namespace quillory {

vondi::Json AssessmentSummaryAnchoredEdit::toolConstraints() const {
    return vondi::Json::object(
        {{"assessment_summary_edit",
          vondi::Json::object({{"assessmentUid", constraint.assessmentUid}, {"blockId", constraint.blockId}})}});
}

const engine::FutureProviderFamily<vondi::ChatDeliverySelection, std::string> assessmentRunDeliveryProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentRunDeliveryProvider", [](engine::Ref& ref, const std::string& assessmentId) {
            return engine::makeReadyFuture(ref.watch(vondi::effectiveChatDeliveryProvider(assessmentId)));
        });

const engine::StateProviderFamily<std::optional<AssessmentSummaryAnchoredEdit>, std::string>
    assessmentSummaryEditScopeProvider =
        engine::stateProviderFamily<std::string, std::optional<AssessmentSummaryAnchoredEdit>>(
            "assessmentSummaryEditScopeProvider",
            [](engine::Ref&, const std::string&) { return std::optional<AssessmentSummaryAnchoredEdit>(); });

bool isCurrentAssessmentSummaryEditScope(const std::optional<AssessmentSummaryAnchoredEdit>& current,
                                         const AssessmentSummaryAnchoredEdit& edit) {
    if (!current) return false;
    return current->constraint.assessmentUid == edit.constraint.assessmentUid && current->anchor == edit.anchor &&
           current->constraint.blockId == edit.constraint.blockId;
}

}  // namespace quillory

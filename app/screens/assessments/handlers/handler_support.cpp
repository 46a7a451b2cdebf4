#include "app/screens/assessments/handlers/handler_support.h"

#include "app/core/build_context_extensions.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

namespace quillory::handler_support {

engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> httpClient(const engine::Ref& ref) {
    return ref.read(vondi::httpClientProvider.future());
}

std::shared_ptr<AssessmentDetailController> detailController(const engine::Ref& ref, const std::string& assessmentId) {
    return ref.read(assessmentDetailControllerProvider(assessmentId).notifier());
}

const AssessmentDetailState& detailState(const engine::Ref& ref, const std::string& assessmentId) {
    return ref.read(assessmentDetailControllerProvider(assessmentId));
}

vondi::Json orNull(const std::optional<std::string>& value) { return value ? vondi::Json(*value) : vondi::Json(); }
vondi::Json orNull(const std::optional<double>& value) { return value ? vondi::Json(*value) : vondi::Json(); }

std::string failureText(const std::exception_ptr& failure) { return vondi::errorText(failure); }

void infoToast(const WidgetHandle& context, const std::string& message) {
    if (auto* widget = context.get()) BuildContextExtensions::showInfoToast(*widget, message);
}

void errorToast(const WidgetHandle& context, const std::string& prefix, const std::exception_ptr& failure) {
    if (auto* widget = context.get()) BuildContextExtensions::showErrorToast(*widget, prefix + failureText(failure));
}

}  // namespace quillory::handler_support

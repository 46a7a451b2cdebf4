#include "app/services/providers/assessment_summary_provider.h"

#include "app/services/api/invalid_argument_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>

namespace quillory {

const engine::FutureProviderFamily<std::optional<AssessmentSummaryResponse>, std::string> assessmentSummaryProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentSummaryProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<std::optional<AssessmentSummaryResponse>> {
            const std::string id = assessmentId;
            engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client =
                ref.watch(vondi::httpClientProvider.future());
            if (id.empty()) throw InvalidArgumentError("assessmentId", "must not be empty");
            co_return co_await fetchAssessmentSummary(co_await client, id);
        }).userScoped();

}  // namespace quillory

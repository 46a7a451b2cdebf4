#include "app/services/providers/resource_schedule_providers.h"

#include "app/services/api/invalid_argument_error.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

namespace {

// Ties the member to the tree (its value is not used) and hands back the client's future.
engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> followTree(engine::Ref& ref, const std::string& assessmentId) {
    ref.watch(assessmentLineItemsProvider(assessmentId));
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
    if (assessmentId.empty()) throw InvalidArgumentError("assessmentId", "must not be empty");
    return client;
}

}  // namespace

const engine::FutureProviderFamily<MaterialSchedule, std::string> assessmentMaterialListProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentMaterialListProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<MaterialSchedule> {
            const std::string id = assessmentId;
            engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = followTree(ref, id);
            co_return co_await ResourceScheduleApi(co_await client).material(id);
        })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<vondi::LabourSummary, std::string> assessmentLabourSummaryProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentLabourSummaryProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<vondi::LabourSummary> {
            const std::string id = assessmentId;
            engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = followTree(ref, id);
            co_return co_await ResourceScheduleApi(co_await client).labour(id);
        })
        .autoDispose().userScoped();

}  // namespace quillory

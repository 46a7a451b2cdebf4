#include "app/services/providers/uncounted_marks_provider.h"

#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

namespace {

engine::Future<std::vector<UncountedMark>> loadUncountedMarks(engine::Ref& ref, std::string assessmentId) {
    ref.watch(measurementVersionProvider);
    ref.watch(lineItemsVersionProvider);
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
    co_return co_await MarkFilingApi(http).uncountedMarks(std::move(assessmentId));
}

}  // namespace

const engine::FutureProviderFamily<std::vector<UncountedMark>, std::string> uncountedMarksProvider =
    engine::futureProviderFamily<std::string>(
        "uncountedMarksProvider",
        [](engine::Ref& ref, const std::string& assessmentId) { return loadUncountedMarks(ref, assessmentId); })
        .autoDispose()
        .userScoped();

}  // namespace quillory

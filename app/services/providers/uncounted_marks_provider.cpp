#include "app/services/providers/uncounted_marks_provider.h"

#include "app/services/providers/measurement_signals.h"
#include "vondi_common/api/http_client_wrapper.h"

namespace quillory {

namespace {

engine::Future<std::vector<UncountedMark>> loadUncountedMarks(engine::Ref& ref, std::string assessmentId) {
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await watchMarkListSources(ref);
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

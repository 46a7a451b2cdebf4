#include "app/services/providers/review_items_provider.h"

#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

namespace {

engine::Future<std::vector<ReviewItem>> loadReviewItems(engine::Ref& ref, std::string assessmentId) {
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await watchMarkListSources(ref);
    co_return co_await ReviewItemsApi(http).list(std::move(assessmentId));
}

}  // namespace

const engine::FutureProviderFamily<std::vector<ReviewItem>, std::string> reviewItemsProvider =
    engine::futureProviderFamily<std::string>(
        "reviewItemsProvider",
        [](engine::Ref& ref, const std::string& assessmentId) { return loadReviewItems(ref, assessmentId); })
        .autoDispose()
        .userScoped();

engine::Future<ReviewAnswerResult> answerReviewItem(engine::Ref ref, std::string assessmentId, vondi::Json facts,
                                                    ReviewItem item, bool preview) {
    std::vector<std::string> markIds;
    markIds.reserve(item.marks.size());
    for (const ReviewMark& mark : item.marks) markIds.push_back(mark.id);
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await ref.read(vondi::httpClientProvider.future());
    ReviewAnswerResult result =
        co_await ReviewItemsApi(http).answer(assessmentId, item.questionId, std::move(markIds), std::move(facts), preview);
    if (!preview && result.applied > 0 && ref.mounted()) {
        ref.invalidate(assessmentLineItemsProvider(assessmentId));
        ref.invalidate(assessmentDetailProvider(assessmentId));
        ref.read(lineItemsVersionProvider.notifier())->increment();
        notifyMeasurementsChangedFromWidget(ref);
    }
    co_return result;
}

}  // namespace quillory

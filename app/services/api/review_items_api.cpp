#include "app/services/api/review_items_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::HttpClientWrapper;

ReviewAnswered ReviewAnswered::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewAnswered out;
    out.filing = vondi::readIfObject(json, "filing", MarkFilingResult::fromJson);
    out.error = vondi::optionalText(json, "error");
    checkTexts(json, {"annotationId"});
    return out;
}

ReviewAnswerResult ReviewAnswerResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    ReviewAnswerResult out;
    out.results = vondi::readObjectList(json, "results", ReviewAnswered::fromJson);
    out.applied = vondi::optionalInt(json, "applied").value_or(0);
    out.failed = vondi::optionalInt(json, "failed").value_or(0);
    checkBools(json, {"preview"});
    return out;
}

ReviewItemsApi::ReviewItemsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<ReviewItem>> ReviewItemsApi::list(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "review-items"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listReviewItems"});
    co_return replyEnvelope(reply, "items", ListStyle::strict, ReviewItem::fromJson);
}

engine::Future<ReviewAnswerResult> ReviewItemsApi::answer(std::string assessmentId, std::string questionId,
                                                          std::vector<std::string> markIds, Json facts,
                                                          bool preview) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "review-items", "answer"});
    Json body = {{"questionId", std::move(questionId)},
                 {"annotationIds", Json(markIds)},
                 {"facts", std::move(facts)},
                 {"preview", preview}};
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(body), .operationName = preview ? "previewReviewAnswer" : "answerReviewItem"});
    co_return ReviewAnswerResult::fromJson(replyObject(reply));
}

}  // namespace quillory

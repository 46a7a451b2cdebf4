#include "app/services/api/line_item_explain_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item_type.h"

namespace quillory {

LineItemExplanation LineItemExplanation::fromJson(const Json& json) {
    vondi::requireObject(json);
    LineItemExplanation explanation;
    explanation.why = vondi::LineItemFacts::bulletsFromJson(vondi::memberOrNull(json, "why"));
    explanation.how = vondi::LineItemFacts::bulletsFromJson(vondi::memberOrNull(json, "how"));
    explanation.factsHash = vondi::optionalText(json, "factsHash").value_or("");
    explanation.isStale = vondi::optionalBool(json, "isStale").value_or(false);
    (void)vondi::optionalText(json, "explainedAt");
    (void)vondi::optionalText(json, "currentBasisHash");
    return explanation;
}

LineItemExplainApi::LineItemExplainApi(std::shared_ptr<vondi::HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<LineItemExplanation> LineItemExplainApi::explain(std::string assessmentId, std::string lineItemId) {
    auto http = http_;
    auto url = vondi::apiUrl({"assessments", assessmentId, "line-items", lineItemId, "explain"});
    auto reply = co_await http->post(url, {.operationName = "explainLineItem"});
    co_return LineItemExplanation::fromJson(replyObject(reply));
}

}  // namespace quillory

#include "app/services/api/mark_filing_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/overlay_pool_api.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::HttpClientWrapper;

UncountedMark UncountedMark::fromJson(const Json& json) {
    vondi::requireObject(json);
    UncountedMark out;
    out.annotationId = vondi::requiredText(json, "annotationId");
    out.label = textOrEmpty(json, "label");
    out.fileName = textOrEmpty(json, "fileName");
    out.page = vondi::optionalInt(json, "page").value_or(0);
    out.reasonText = textOrEmpty(json, "reason");
    out.reading = vondi::readIfObject(json, "reading", MarkReading::fromJson);
    out.stagedProposalId = vondi::optionalText(json, "stagedProposalId");
    checkTexts(json, {"fileId", "drawnBy"});
    vondi::optionalTextList(json, "lineItemIds");
    return out;
}

MarkFilingApi::MarkFilingApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<MarkFilingResult> MarkFilingApi::fileMark(std::string markId, std::string assessmentId,
                                                         MarkFiling filing, bool preview) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    vondi::QueryParameters query;
    if (preview) query.emplace_back("preview", "true");
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "marks", markId, "file"}, query);
    HttpResponse reply = co_await http->post(
        url, {.body = filing.toJson(), .operationName = preview ? "previewMarkFiling" : "fileMark"});
    co_return MarkFilingResult::fromJson(replyObject(reply));
}

engine::Future<std::vector<UncountedMark>> MarkFilingApi::uncountedMarks(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "uncounted-marks"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listUncountedMarks"});
    co_return decodeUncountedMarks(reply);
}

std::vector<UncountedMark> MarkFilingApi::decodeUncountedMarks(const HttpResponse& reply) {
    return replyEnvelope(reply, "marks", ListStyle::strict, UncountedMark::fromJson);
}

engine::Future<void> MarkFilingApi::decideOxasFiling(bool approve, std::string projectId,
                                                     std::string proposalId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"pm", "projects", projectId, "proposals", "decisions"});
    Json decisions = Json::array();
    decisions.push_back(proposalDecision(proposalId, approve ? "APPROVE" : "REJECT"));
    Json body = {{"decisions", std::move(decisions)}};
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(body), .operationName = approve ? "approveOxasFiling" : "discardOxasFiling"});
    checkDecisions(reply);
}

void MarkFilingApi::checkDecisions(const HttpResponse& reply) {
    const Json decided = replyObject(reply);
    forEachListObject(decided.findMember("results"), "results", ListStyle::strict, [](const Json& result) {
        std::optional<std::string> error = vondi::optionalText(result, "error");
        if (error && !error->empty()) throw vondi::ValidationError(*error, "VALIDATION_ERROR");
    });
}

}  // namespace quillory

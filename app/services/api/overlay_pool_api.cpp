#include "app/services/api/overlay_pool_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <exception>

namespace quillory {

using vondi::HttpClientWrapper;

Json StagedMeasurementChange::toJson() const {
    Json out = Json::object();
    out["changeId"] = changeId;
    out["subjectOverlayId"] = subjectOverlayId;
    if (measurementId) out["measurementId"] = *measurementId;
    out["field"] = field;
    out["baseRevision"] = baseRevision;
    out["beforeValue"] = Json(beforeValue);
    out["afterValue"] = Json(afterValue);
    out["pageSource"] = pageSource;
    out["affectedLineItemIds"] = Json(affectedLineItemIds);
    return out;
}

MeasurementOverlayRevision MeasurementOverlayRevision::fromJson(const Json& json) {
    vondi::requireObject(json);
    MeasurementOverlayRevision out;
    out.id = textOrEmpty(json, "id");
    out.revision = textOrEmpty(json, "revision");
    out.lineItemIds = textElements(json, "lineItemIds");
    out.pageId = vondi::optionalText(json, "pageId");
    out.fileId = vondi::optionalText(json, "fileId");
    out.pageNumber = vondi::optionalTruncatedInt(json, "pageNumber");
    checkTexts(json, {"label"});
    return out;
}

std::optional<Json> MeasurementOverlayRevision::pageSource() const {
    const std::optional<std::string>& uid = pageId && !pageId->empty() ? pageId : fileId;
    if (!uid || uid->empty()) return std::nullopt;
    Json out = Json::object();
    out["documentUid"] = *uid;
    if (pageNumber && *pageNumber >= 1) {
        out["pageNumber"] = *pageNumber;
    } else {
        out["locator"] = "page";
    }
    return out;
}

OverlayPoolApplyResult OverlayPoolApplyResult::fromReply(const Json& reply) {
    OverlayPoolApplyResult out;
    if (!reply.is_object()) return out;
    if (const Json* results = reply.findMember("results"); results && results->is_array()) {
        for (const Json& result : *results) {
            if (!result.is_object()) continue;
            const Json* error = result.findMember("error");
            const Json* proposalId = result.findMember("proposalId");
            if (!error || !error->is_string() || error->stringRef().empty()) continue;
            if (!proposalId || !proposalId->is_string()) continue;
            // A later result for the same proposal replaces an earlier one.
            out.errors[proposalId->stringRef()] = error->stringRef();
        }
    }
    // The shape never fails here: a count that is no number, or none that fits, counts as 0.
    if (const Json* count = reply.findMember("appliedCount"); count && count->is_number()) {
        try {
            out.appliedCount = vondi::optionalTruncatedInt(reply, "appliedCount").value_or(0);
        } catch (const vondi::FormatException&) {
        }
    }
    return out;
}

Json proposalDecision(const std::string& proposalId, const char* gesture) {
    return Json{{"proposalId", proposalId}, {"gesture", gesture}};
}

OverlayPoolApi::OverlayPoolApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<PooledOverlayChange> OverlayPoolApi::decodePool(const HttpResponse& reply) {
    std::vector<PooledOverlayChange> out;
    const Json pool = replyJson(reply);
    if (!pool.is_array()) return out;
    for (const Json& proposal : pool) {
        if (!proposal.is_object()) continue;
        std::optional<PooledOverlayChange> change = PooledOverlayChange::fromJson(proposal);
        if (change && change->isOpen()) out.push_back(std::move(*change));
    }
    return out;
}

engine::Future<std::vector<PooledOverlayChange>> OverlayPoolApi::list(std::string projectId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url =
        vondi::apiUrl({"pm", "projects", projectId, "proposals"}, {{"limit", std::to_string(listLimit)}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listOverlayPool"});
    co_return decodePool(reply);
}

engine::Future<MeasurementChangeSubmissionResult> OverlayPoolApi::stageMeasurementChanges(
    std::string assessmentId, std::vector<StagedMeasurementChange> changes) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "measurement-changes"});
    Json list = Json::array();
    for (const auto& change : changes) list.push_back(change.toJson());
    Json body = {{"changes", std::move(list)}};

    std::optional<HttpResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await http->post(url, {.body = std::move(body), .operationName = "submitMeasurementChanges"});
    } catch (...) {
        failure = std::current_exception();
    }

    MeasurementChangeSubmissionResult result;
    if (!failure) {
        result.proposalIds = decodeStagedProposalIds(*reply);
        co_return result;
    }
    std::optional<ApiRefusal> refusal = ApiRefusal::from(failure);
    if (!refusal) std::rethrow_exception(failure);
    result.error = refusal->error;
    if (refusal->code == AmbiguousMeasurementRefusal::code) {
        result.ambiguous = AmbiguousMeasurementRefusal::fromRefusal(*refusal);
    } else {
        result.conflict = true;
    }
    co_return result;
}

engine::Future<std::optional<MeasurementOverlayRevision>> OverlayPoolApi::overlayState(std::string assessmentId,
                                                                                      std::string overlayId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url =
        vondi::apiUrl({"assessments", assessmentId, "measurement-overlays", overlayId, "state"});
    HttpResponse reply = co_await http->get(url, {.operationName = "measurementOverlayState"});
    co_return decodeOverlayState(reply);
}

std::vector<std::string> OverlayPoolApi::decodeStagedProposalIds(const HttpResponse& reply) {
    std::vector<std::string> ids;
    const Json staged = replyJson(reply);
    const Json* proposals = staged.is_object() ? staged.findMember("proposals") : nullptr;
    if (!proposals || !proposals->is_array()) return ids;
    for (const Json& proposal : *proposals) {
        const Json* id = proposal.is_object() ? proposal.findMember("id") : nullptr;
        if (id && id->is_string()) ids.push_back(id->stringRef());
    }
    return ids;
}

std::optional<MeasurementOverlayRevision> OverlayPoolApi::decodeOverlayState(const HttpResponse& reply) {
    const Json state = replyJson(reply);
    if (!state.is_object()) return std::nullopt;
    return MeasurementOverlayRevision::fromJson(state);
}

engine::Future<OverlayPoolApplyResult> OverlayPoolApi::applyProposalIds(std::string projectId,
                                                                        std::vector<std::string> proposalIds) const {
    Json decisions = Json::array();
    for (const auto& id : proposalIds) decisions.push_back(proposalDecision(id, "APPROVE"));
    return decide(http_, std::move(projectId), std::move(decisions));
}

engine::Future<OverlayPoolApplyResult> OverlayPoolApi::apply(std::string projectId,
                                                             std::vector<PooledOverlayChange> changes,
                                                             std::map<std::string, std::string> adjustments) const {
    Json decisions = Json::array();
    for (const auto& change : changes) {
        auto adjusted = adjustments.find(change.id);
        if (adjusted == adjustments.end()) {
            decisions.push_back(proposalDecision(change.id, "APPROVE"));
        } else {
            Json decision = proposalDecision(change.id, "ADJUST");
            decision["adjustedValue"] = adjusted->second;
            decisions.push_back(std::move(decision));
        }
    }
    return decide(http_, std::move(projectId), std::move(decisions));
}

engine::Future<OverlayPoolApplyResult> OverlayPoolApi::discard(std::string projectId,
                                                               std::vector<PooledOverlayChange> changes) const {
    Json decisions = Json::array();
    for (const auto& change : changes) decisions.push_back(proposalDecision(change.id, "REJECT"));
    return decide(http_, std::move(projectId), std::move(decisions));
}

engine::Future<OverlayPoolApplyResult> OverlayPoolApi::decide(std::shared_ptr<HttpClientWrapper> http,
                                                              std::string projectId, Json decisions) {
    const std::string url = vondi::apiUrl({"pm", "projects", projectId, "proposals", "decisions"});
    Json body = {{"decisions", std::move(decisions)}};
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "applyOverlayPool"});
    co_return OverlayPoolApplyResult::fromReply(replyJson(reply));
}

}  // namespace quillory

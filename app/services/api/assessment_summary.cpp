/*
 * Fetches an assessment's summary and decodes it into an AssessmentSummaryResponse. The status and
 * the summary text decide first whether there is a result at all; the document, its data, the HTML
 * payload and the bookkeeping fields are then filled in one by one.
 */
#include "app/services/api/assessment_summary.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

std::optional<AssessmentSummaryResponse> AssessmentSummaryResponse::fromReply(const HttpResponse& reply) {
    // Tested before the body is parsed, so an error reply with an unreadable body still gives none
    // instead of throwing.
    if (reply.statusCode != 200) return std::nullopt;
    Json json = replyJson(reply);
    if (json.is_null()) throw vondi::FormatException("An assessment summary reply is empty");
    requireReplyObject(json);
    auto summary = vondi::optionalText(json, "summary");
    if (!summary) return std::nullopt;
    AssessmentSummaryResponse out;
    out.summary = std::move(*summary);

    const Json& rfw = vondi::memberOrNull(json, "rfwPayload");
    if (rfw.is_object()) {
        const Json& data = vondi::memberOrNull(rfw, "data");
        if (data.is_object()) out.data = data;
    }
    // A document inside "rfwPayload" wins over the top-level one, while the data comes only from
    // "rfwPayload". With data there but no document, the top-level document is paired with that
    // data. A nested document that is present but broken does not fall back to the top-level one.
    const Json* nested = rfw.is_object() ? vondi::presentMember(rfw, "document") : nullptr;
    out.document = vondi::tryParseRemoteUiDocument(nested ? *nested : vondi::memberOrNull(json, "document"));

    const Json& payload = vondi::memberOrNull(json, "htmlRenderPayload");
    if (payload.is_object()) out.htmlRenderPayload = SummaryHtmlRenderPayload::fromJson(payload);

    out.contentFormat = vondi::optionalText(json, "contentFormat");
    out.bodySHA256 = vondi::optionalText(json, "bodySHA256");
    out.boundProgrammeProjectId = vondi::optionalText(json, "boundProgrammeProjectId");
    // Kept outside the try, so an error from this check is not swallowed along with an unreadable
    // time.
    checkTexts(json, {"updatedAt"});
    try {
        out.updatedAt = vondi::optionalDateTime(json, "updatedAt");
    } catch (const vondi::FormatException&) {
        // An unreadable time is no time.
    }
    return out;
}

engine::Future<std::optional<AssessmentSummaryResponse>> fetchAssessmentSummary(
    std::shared_ptr<vondi::HttpClientWrapper> http, std::string assessmentId) {
    auto reply = co_await http->get(vondi::apiUrl({"assessment", assessmentId, "summary"}),
                                    {.operationName = "getAssessmentSummary"});
    co_return AssessmentSummaryResponse::fromReply(reply);
}

}  // namespace quillory

#include "app/services/providers/quote_request_replies.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

AssessmentContractorQuote AssessmentContractorQuote::fromJson(const Json& json) {
    vondi::requireObject(json);
    AssessmentContractorQuote out;
    out.id = vondi::optionalText(json, "id").value_or("");
    out.status = vondi::ContractorQuoteStatus::fromString(vondi::optionalText(json, "status"));
    out.totalAmount = vondi::optionalDouble(json, "totalAmount");
    out.submittedAt = vondi::optionalDateTime(json, "submittedAt");
    out.contractorName = vondi::optionalText(json, "contractorName").value_or("");
    out.contractorEmail = vondi::optionalText(json, "contractorEmail");
    vondi::optionalDateTime(json, "appliedAt");
    if (vondi::presentMember(json, "contactUID")) {
        vondi::optionalText(json, "contactUID");
    } else {
        vondi::optionalText(json, "contactUid");
    }
    if (const Json* request = vondi::presentMember(json, "quoteRequest")) {
        if (!request->is_object()) vondi::throwWrongType(*request, "Map<String, dynamic>?", "quoteRequest");
        out.quoteRequestId = vondi::optionalText(*request, "id").value_or("");
        out.quoteRequestTitle = vondi::optionalText(*request, "title").value_or("");
        out.quoteRequestStatus = vondi::QuoteRequestStatus::fromString(vondi::optionalText(*request, "status"));
    }
    return out;
}

Json BatchAddContractorItem::toJson() const {
    Json out = Json::object();
    if (contactUID && !contactUID->empty()) out["contactUID"] = *contactUID;
    if (name && !name->empty()) out["name"] = *name;
    if (email && !email->empty()) out["email"] = *email;
    return out;
}

BatchAddContractorResult BatchAddContractorResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    BatchAddContractorResult out;
    out.contactUID = vondi::optionalText(json, "contactUID");
    out.contractorQuoteUID = vondi::optionalText(json, "contractorQuoteUID");
    out.error = vondi::optionalText(json, "error");
    out.emailError = vondi::optionalText(json, "emailError");
    out.emailErrorCode = vondi::optionalText(json, "emailErrorCode");
    checkNumbers(json, {"index"});
    checkTexts(json, {"link"});
    return out;
}

ContractorInviteMessage ContractorInviteMessage::fromJson(const Json& json) {
    vondi::requireObject(json);
    ContractorInviteMessage out;
    out.subject = vondi::optionalText(json, "subject").value_or("");
    out.body = vondi::optionalText(json, "body").value_or("");
    checkTexts(json, {"link", "to"});
    return out;
}

ContractorInvite ContractorInvite::fromJson(const Json& json) {
    vondi::requireObject(json);
    ContractorInvite out;
    out.link = vondi::optionalText(json, "link").value_or("");
    checkTexts(json, {"contractorQuoteUID", "emailError", "emailErrorCode"});
    return out;
}

std::vector<vondi::QuoteRequestSummary> decodeQuoteRequestsReply(const Json& reply) {
    requireReplyObject(reply);
    return memberList(reply, "quoteRequests", ListStyle::strict, vondi::QuoteRequestSummary::fromJson);
}

std::vector<AssessmentContractorQuote> decodeContractorQuotesReply(const Json& reply) {
    requireReplyObject(reply);
    return memberList(reply, "contractorQuotes", ListStyle::strict, AssessmentContractorQuote::fromJson);
}

std::vector<BatchAddContractorResult> decodeBatchAddReply(const Json& reply) {
    requireReplyObject(reply);
    return memberList(reply, "results", ListStyle::strict, BatchAddContractorResult::fromJson);
}

}  // namespace quillory

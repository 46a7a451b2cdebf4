/*
 * Turns the JSON replies about contractor quotes and invitations into plain structs, and
 * contractors to invite into JSON. Each fromJson first insists on an object, then reads its
 * members with typed helpers. Some members are checked for their type but not stored. The three
 * list decoders check the outer reply and hand each entry of one named member to the matching
 * fromJson.
 */
#include "app/services/providers/quote_request_replies.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

AssessmentContractorQuote AssessmentContractorQuote::fromJson(const Json& json) {
    vondi::requireObject(json);
    AssessmentContractorQuote out;
    out.id = textOrEmpty(json, "id");
    // A missing status is passed on as an empty optional, so fromString decides what it becomes.
    out.status = vondi::ContractorQuoteStatus::fromString(vondi::optionalText(json, "status"));
    out.totalAmount = vondi::optionalDouble(json, "totalAmount");
    out.submittedAt = vondi::optionalDateTime(json, "submittedAt");
    out.contractorName = textOrEmpty(json, "contractorName");
    out.contractorEmail = vondi::optionalText(json, "contractorEmail");
    // Not kept; read for their types only.
    vondi::optionalDateTime(json, "appliedAt");
    vondi::preferredText(json, "contactUID", "contactUid");
    // Without a request the id and title stay empty and the status stays open, the defaults of the
    // struct. A value that is present but no object fails, with the key named in the error.
    if (const Json* request = vondi::presentMember(json, "quoteRequest")) {
        if (!request->is_object()) vondi::throwWrongType(*request, "Map<String, dynamic>?", "quoteRequest");
        out.quoteRequestId = textOrEmpty(*request, "id");
        out.quoteRequestTitle = textOrEmpty(*request, "title");
        out.quoteRequestStatus = vondi::QuoteRequestStatus::fromString(vondi::optionalText(*request, "status"));
    }
    return out;
}

Json BatchAddContractorItem::toJson() const {
    Json out = Json::object();
    // Unset and empty texts are treated alike: a name "Ann" with an empty e-mail gives an object
    // with "name" only.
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
    // These members are not stored, but a wrong type in them still rejects the entry. Dropping the
    // checks would let such replies through.
    checkNumbers(json, {"index"});
    checkTexts(json, {"link"});
    return out;
}

ContractorInviteMessage ContractorInviteMessage::fromJson(const Json& json) {
    vondi::requireObject(json);
    ContractorInviteMessage out;
    out.subject = textOrEmpty(json, "subject");
    out.body = textOrEmpty(json, "body");
    checkTexts(json, {"link", "to"});
    return out;
}

ContractorInvite ContractorInvite::fromJson(const Json& json) {
    vondi::requireObject(json);
    ContractorInvite out;
    out.link = textOrEmpty(json, "link");
    checkTexts(json, {"contractorQuoteUID", "emailError", "emailErrorCode"});
    return out;
}

std::vector<vondi::QuoteRequestSummary> decodeQuoteRequestsReply(const Json& reply) {
    requireReplyObject(reply);
    // Strict style: an entry that does not fit fails the whole reply instead of being skipped. The
    // two decoders below follow the same rule.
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

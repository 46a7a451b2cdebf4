#include "app/services/providers/customer_quote_replies.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"

namespace quillory {

CustomerQuoteSummary CustomerQuoteSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    CustomerQuoteSummary out;
    out.id = vondi::uidOrId(json).value_or("");
    out.title = textOrEmpty(json, "title");
    out.customerName = textOrEmpty(json, "customerName");
    out.customerEmail = vondi::optionalText(json, "customerEmail");
    out.status = vondi::CustomerQuoteStatus::fromString(vondi::optionalText(json, "status"));
    out.kind = vondi::QuoteKind::fromString(vondi::optionalText(json, "kind"));
    out.revision = vondi::optionalTruncatedInt(json, "revision").value_or(1);
    out.totalAmount = vondi::optionalDouble(json, "totalAmount");
    out.currency = vondi::optionalText(json, "currency");
    out.createdAt = vondi::optionalDateTime(json, "createdAt").value_or(vondi::DateTime::now());
    out.sentAt = vondi::optionalDateTime(json, "sentAt");
    out.respondedAt = vondi::optionalDateTime(json, "respondedAt");
    out.declineReason = vondi::optionalText(json, "declineReason");
    return out;
}

Json CustomerQuoteSummary::toJson() const {
    using vondi::SkeletonModel;
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["customerName"] = customerName;
    if (customerEmail) out["customerEmail"] = *customerEmail;
    out["status"] = status.toJson();
    out["kind"] = kind.toJson();
    out["revision"] = revision;
    if (totalAmount) out["totalAmount"] = *totalAmount;
    if (currency) out["currency"] = *currency;
    out["createdAt"] = *SkeletonModel::formatDateTime(createdAt);
    if (sentAt) out["sentAt"] = *SkeletonModel::formatDateTime(sentAt);
    if (respondedAt) out["respondedAt"] = *SkeletonModel::formatDateTime(respondedAt);
    if (declineReason) out["declineReason"] = *declineReason;
    return out;
}

std::string_view deliveryWireValue(CustomerQuoteDeliveryMode mode) {
    return mode == CustomerQuoteDeliveryMode::serverEmail ? kServerEmailDelivery : kLinkOnlyDelivery;
}

CustomerQuoteSendResult CustomerQuoteSendResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    CustomerQuoteSendResult out;
    out.link = textOrEmpty(json, "link");
    out.emailError = vondi::optionalText(json, "emailError");
    out.emailErrorCode = vondi::optionalText(json, "emailErrorCode");
    return out;
}

std::vector<CustomerQuoteSummary> decodeCustomerQuotesReply(const Json& reply) {
    requireReplyObject(reply);
    return memberList(reply, "customerQuotes", ListStyle::strict, CustomerQuoteSummary::fromJson);
}

}  // namespace quillory

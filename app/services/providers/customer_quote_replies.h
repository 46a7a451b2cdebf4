#pragma once

// The replies of the customer-quote resources: list rows and send results,
// and how a send is delivered.

#include "vondi_common/models/customer_quote.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One row of an assessment's customer-quote list.
struct CustomerQuoteSummary {
    std::string id;
    std::string title;
    std::string customerName;
    std::optional<std::string> customerEmail;
    vondi::CustomerQuoteStatus status = vondi::CustomerQuoteStatus::draft;
    vondi::QuoteKind kind = vondi::QuoteKind::quote;
    std::int64_t revision = 1;
    std::optional<double> totalAmount;
    std::optional<std::string> currency;
    vondi::DateTime createdAt;
    std::optional<vondi::DateTime> sentAt;
    std::optional<vondi::DateTime> respondedAt;
    std::optional<std::string> declineReason;

    // "uid" before "id"; a missing "createdAt" is the time of reading; a
    // revision outside the integers is a FormatException.
    static CustomerQuoteSummary fromJson(const vondi::Json& json);
    // "id" (never "uid"), optional keys only when set, times in UTC.
    vondi::Json toJson() const;
};

// The "delivery" the backend takes for a send that it e-mails to the customer.
inline constexpr std::string_view kServerEmailDelivery = "EMAIL";
inline constexpr std::string_view kLinkOnlyDelivery = "LINK_ONLY";

enum class CustomerQuoteDeliveryMode { serverEmail, linkOnly };
std::string_view deliveryWireValue(CustomerQuoteDeliveryMode mode);

// What a send or resend gives back.
struct CustomerQuoteSendResult {
    std::string link;
    std::optional<std::string> emailError;
    std::optional<std::string> emailErrorCode;

    static CustomerQuoteSendResult fromJson(const vondi::Json& json);
};

std::vector<CustomerQuoteSummary> decodeCustomerQuotesReply(const vondi::Json& reply);

}  // namespace quillory

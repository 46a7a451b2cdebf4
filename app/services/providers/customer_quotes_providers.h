#pragma once

// An assessment's customer quotes and estimates, and the write operations on
// them. Each write takes the calling screen's handle, sends one request and,
// only after it succeeded, invalidates the reads it changed, in a fixed order.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/customer_quote.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Keyed by assessment id; disposed when unwatched; refetched with a new HTTP client.
extern const engine::FutureProviderFamily<std::vector<CustomerQuoteSummary>, std::string> customerQuotesProvider;
// Keyed by (assessment id, customer quote id); only the quote id reaches the request.
extern const engine::FutureProviderFamily<vondi::CustomerQuote, std::pair<std::string, std::string>>
    customerQuoteDetailProvider;

struct NewCustomerQuote {
    std::string assessmentId;
    std::string title;
    vondi::QuoteKind kind = vondi::QuoteKind::quote;
    std::string customerName;
    std::optional<std::string> customerEmail{};
    std::optional<std::string> notes{};
    std::vector<std::string> lineItemIds{};
    std::vector<std::string> fileIds{};
    std::vector<std::string> imageIds{};
};
// The new quote's id.
engine::Future<std::string> createCustomerQuote(engine::Ref ref, NewCustomerQuote quote);

struct CustomerQuoteKey {
    std::string assessmentId;
    std::string quoteId;
};
engine::Future<CustomerQuoteSendResult> sendCustomerQuote(
    engine::Ref ref, CustomerQuoteKey quote,
    CustomerQuoteDeliveryMode mode = CustomerQuoteDeliveryMode::serverEmail);
// Always link only.
engine::Future<CustomerQuoteSendResult> resendCustomerQuote(engine::Ref ref, CustomerQuoteKey quote);
// The new revision's id; the superseded revision's detail stays cached.
engine::Future<std::string> reviseCustomerQuote(engine::Ref ref, CustomerQuoteKey quote);
engine::Future<void> cancelCustomerQuote(engine::Ref ref, CustomerQuoteKey quote);
engine::Future<vondi::CustomerQuoteInvoice> convertCustomerQuoteToInvoice(engine::Ref ref, CustomerQuoteKey quote);

}  // namespace quillory

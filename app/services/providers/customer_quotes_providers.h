#pragma once

// An assessment's customer quotes and estimates, and the write operations on
// them. Each write takes the calling screen's handle, sends one request and,
// only after it succeeded, invalidates the reads it changed, in a fixed order.

#include "app/services/providers/customer_quote_replies.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/customer_quote.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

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

// A modification: a new revision of the quote, then its send by e-mail, then
// the list once more. A failed send leaves the revision created.
struct CustomerQuoteRevisionSent {
    std::string revisionId;
    CustomerQuoteSendResult sent;
};
engine::Future<CustomerQuoteRevisionSent> reviseAndSendCustomerQuote(engine::Ref ref, CustomerQuoteKey quote);

}  // namespace quillory

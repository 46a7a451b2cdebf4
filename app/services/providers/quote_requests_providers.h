#pragma once

// An assessment's requests for contractor quotes, the contractors' quotes,
// and the write operations on them. Each write takes the calling screen's
// handle, sends one request and, only after it succeeded, invalidates the
// reads it changed, in a fixed order.

#include "app/services/providers/quote_request_replies.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/quote_request.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Keyed by assessment id; disposed when unwatched; refetched with a new HTTP client.
extern const engine::FutureProviderFamily<std::vector<vondi::QuoteRequestSummary>, std::string> quoteRequestsProvider;
extern const engine::FutureProviderFamily<std::vector<AssessmentContractorQuote>, std::string>
    assessmentContractorQuotesProvider;
// Keyed by quote request id.
extern const engine::FutureProviderFamily<vondi::QuoteRequest, std::string> quoteRequestDetailProvider;

struct NewQuoteRequest {
    std::string assessmentId;
    std::string title;
    std::optional<std::string> notes{};
    std::vector<std::string> lineItemIds{};
    std::vector<std::string> fileIds{};
    std::vector<std::string> imageIds{};
};
// The new request is built here from what was sent and the reply's "uid".
engine::Future<vondi::QuoteRequest> createQuoteRequest(engine::Ref ref, NewQuoteRequest request);

struct ContractorsBatch {
    std::string assessmentId;
    std::string quoteRequestId;
    std::vector<BatchAddContractorItem> contractors{};
    bool sendEmail = false;
};
engine::Future<std::vector<BatchAddContractorResult>> addContractorsBatchToQuoteRequest(engine::Ref ref,
                                                                                         ContractorsBatch batch);

struct ContractorUpdate {
    std::string assessmentId;
    std::string quoteRequestId;
    std::string contractorQuoteId;
    std::string name;
    std::optional<std::string> email{};
    bool clearEmail = false;
};
engine::Future<void> updateContractor(engine::Ref ref, ContractorUpdate update);

struct ContractorQuoteKey {
    std::string assessmentId;
    std::string quoteRequestId;
    std::string contractorQuoteId;
};
// Prices the assessment's line items from the quote; line-item views refetch.
engine::Future<void> applyContractorQuote(engine::Ref ref, ContractorQuoteKey quote);
engine::Future<void> removeContractor(engine::Ref ref, ContractorQuoteKey quote);

engine::Future<ContractorInviteMessage> getContractorInviteMessage(engine::Ref ref, std::string contractorQuoteId);
engine::Future<ContractorInvite> resendContractorInvite(engine::Ref ref, std::string contractorQuoteId);
engine::Future<ContractorInvite> getContractorInviteLink(engine::Ref ref, std::string contractorQuoteId);

struct QuoteRequestAttachments {
    std::string quoteRequestId;
    std::vector<std::string> fileIds{};
    std::vector<std::string> imageIds{};
};
engine::Future<void> updateQuoteRequestAttachments(engine::Ref ref, QuoteRequestAttachments attachments);

struct QuoteRequestKey {
    std::string assessmentId;
    std::string quoteRequestId;
};
engine::Future<void> deleteQuoteRequest(engine::Ref ref, QuoteRequestKey request);
engine::Future<void> closeQuoteRequest(engine::Ref ref, QuoteRequestKey request);

}  // namespace quillory

// Arbitrary reply bodies through the to-do, quote and commercial-document
// holders' decoders: to-do pages merged into one list, quote-request,
// contractor-quote and batch replies, customer-quote lists and send results,
// the commercial register and supplier invoices. A decoder may reject a body
// only with the records' failure kinds; writers must not fail at all.
#include "app/services/api/api_reply.h"
#include "app/services/api/assessment_todos_api.h"
#include "app/services/providers/commercial_document_replies.h"
#include "app/services/providers/customer_quote_replies.h"
#include "app/services/providers/quote_request_replies.h"
#include "app/services/providers/todo_pages.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using quillory::HttpResponse;

// The same body as three pages in a row, as a load merges them.
void todoPages(const HttpResponse& reply) {
    quillory::TodoPageMerge merge(false);
    for (int page = 0; page < 3; ++page) merge.add(quillory::AssessmentTodosPage::fromJson(quillory::replyObject(reply)));
    auto state = std::move(merge).finish();
    for (auto type : {quillory::TodoType::task, quillory::TodoType::assumption, quillory::TodoType::check}) {
        (void)state.openCount(type);
        (void)state.doneCount(type);
    }
}
void quoteRequests(const HttpResponse& reply) {
    for (const auto& row : quillory::decodeQuoteRequestsReply(quillory::replyJson(reply))) (void)row.toJson().dump();
}
void quoteRequest(const HttpResponse& reply) {
    (void)fuzzing::written("QuoteRequest", vondi::QuoteRequest::fromJson(quillory::replyObject(reply)));
}
void contractorQuotes(const HttpResponse& reply) {
    (void)quillory::decodeContractorQuotesReply(quillory::replyJson(reply));
}
void batchResults(const HttpResponse& reply) { (void)quillory::decodeBatchAddReply(quillory::replyJson(reply)); }
void invites(const HttpResponse& reply) {
    const auto json = quillory::replyObject(reply);
    fuzzing::guarded("ContractorInviteMessage", [&] { (void)quillory::ContractorInviteMessage::fromJson(json); });
    (void)quillory::ContractorInvite::fromJson(json);
}
void customerQuotes(const HttpResponse& reply) {
    // The list's JSON form is written for the screens; it must not fail.
    for (const auto& row : quillory::decodeCustomerQuotesReply(quillory::replyJson(reply))) (void)row.toJson().dump();
}
void sendResult(const HttpResponse& reply) {
    (void)quillory::CustomerQuoteSendResult::fromJson(quillory::replyObject(reply));
}
void customerQuote(const HttpResponse& reply) {
    (void)fuzzing::written("CustomerQuote", vondi::CustomerQuote::fromJson(quillory::replyObject(reply)));
}
void commercialRegister(const HttpResponse& reply) {
    for (const auto& row : quillory::CommercialRegister::fromJson(quillory::replyObject(reply)).documents) {
        (void)row.needsExtractionReview();
    }
}
void supplierInvoice(const HttpResponse& reply) {
    (void)quillory::SupplierInvoiceDetail::fromReply(quillory::replyJson(reply));
}

struct Decoder {
    const char* name;
    void (*decode)(const HttpResponse& reply);
};

constexpr Decoder kDecoders[] = {
    {"todoPages", todoPages},
    {"quoteRequests", quoteRequests},
    {"quoteRequest", quoteRequest},
    {"contractorQuotes", contractorQuotes},
    {"batchResults", batchResults},
    {"invites", invites},
    {"customerQuotes", customerQuotes},
    {"sendResult", sendResult},
    {"customerQuote", customerQuote},
    {"commercialRegister", commercialRegister},
    {"supplierInvoice", supplierInvoice},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const Decoder& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    return 0;
}

#include "app/services/providers/customer_quotes_providers.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

#include <utility>

namespace quillory {

using vondi::apiUrl;

const engine::FutureProviderFamily<std::vector<CustomerQuoteSummary>, std::string> customerQuotesProvider =
    engine::futureProviderFamily<std::string>(
        "customerQuotesProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<std::vector<CustomerQuoteSummary>> {
            const std::string url = apiUrl({"assessments", key, "customer-quotes"});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "listCustomerQuotes"});
            co_return decodeCustomerQuotesReply(replyJson(reply));
        })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<vondi::CustomerQuote, std::pair<std::string, std::string>>
    customerQuoteDetailProvider = engine::futureProviderFamily<std::pair<std::string, std::string>>(
        "customerQuoteDetailProvider",
        [](engine::Ref& ref, const std::pair<std::string, std::string>& key) -> engine::Future<vondi::CustomerQuote> {
            const std::string url = apiUrl({"customer-quotes", key.second});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "getCustomerQuote"});
            co_return vondi::CustomerQuote::fromJson(replyObject(reply));
        })
        .autoDispose().userScoped();

namespace {

void invalidateListAndDetail(const engine::Ref& ref, const CustomerQuoteKey& quote) {
    ref.invalidate(customerQuotesProvider(quote.assessmentId));
    ref.invalidate(customerQuoteDetailProvider({quote.assessmentId, quote.quoteId}));
}

engine::Future<CustomerQuoteSendResult> postDelivery(engine::Ref ref, CustomerQuoteKey quote, std::string action,
                                                     std::string_view delivery, std::string operationName) {
    const std::string url = apiUrl({"customer-quotes", quote.quoteId, action});
    Json body = Json::object();
    body["delivery"] = std::string(delivery);
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = operationName});
    const Json decoded = replyObject(reply);
    invalidateListAndDetail(ref, quote);
    co_return CustomerQuoteSendResult::fromJson(decoded);
}

}  // namespace

engine::Future<std::string> createCustomerQuote(engine::Ref ref, NewCustomerQuote quote) {
    const std::string url = apiUrl({"assessments", quote.assessmentId, "customer-quotes"});
    Json body = Json::object();
    body["title"] = quote.title;
    body["kind"] = quote.kind.toJson();
    body["customerName"] = quote.customerName;
    if (quote.customerEmail && !quote.customerEmail->empty()) body["customerEmail"] = *quote.customerEmail;
    body["lineItemUIDs"] = Json(quote.lineItemIds);
    if (quote.notes && !quote.notes->empty()) body["notes"] = *quote.notes;
    if (!quote.fileIds.empty()) body["assessmentFileUIDs"] = Json(quote.fileIds);
    if (!quote.imageIds.empty()) body["assessmentImageUIDs"] = Json(quote.imageIds);
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "createCustomerQuote"});
    const Json decoded = replyObject(reply);
    ref.invalidate(customerQuotesProvider(quote.assessmentId));
    co_return vondi::requiredText(decoded, "uid");
}

engine::Future<CustomerQuoteSendResult> sendCustomerQuote(engine::Ref ref, CustomerQuoteKey quote,
                                                          CustomerQuoteDeliveryMode mode) {
    return postDelivery(std::move(ref), std::move(quote), "send", deliveryWireValue(mode), "sendCustomerQuote");
}

engine::Future<CustomerQuoteSendResult> resendCustomerQuote(engine::Ref ref, CustomerQuoteKey quote) {
    return postDelivery(std::move(ref), std::move(quote), "resend", kLinkOnlyDelivery, "resendCustomerQuote");
}

engine::Future<std::string> reviseCustomerQuote(engine::Ref ref, CustomerQuoteKey quote) {
    const std::string url = apiUrl({"customer-quotes", quote.quoteId, "revise"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.operationName = "reviseCustomerQuote"});
    std::string revision = vondi::requiredText(replyObject(reply), "uid");
    ref.invalidate(customerQuotesProvider(quote.assessmentId));
    co_return revision;
}

engine::Future<void> cancelCustomerQuote(engine::Ref ref, CustomerQuoteKey quote) {
    const std::string url = apiUrl({"customer-quotes", quote.quoteId, "cancel"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->post(url, {.operationName = "cancelCustomerQuote"});
    invalidateListAndDetail(ref, quote);
}

engine::Future<vondi::CustomerQuoteInvoice> convertCustomerQuoteToInvoice(engine::Ref ref, CustomerQuoteKey quote) {
    const std::string url = apiUrl({"customer-quotes", quote.quoteId, "convert-to-invoice"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.operationName = "convertCustomerQuoteToInvoice"});
    vondi::CustomerQuoteInvoice invoice = vondi::CustomerQuoteInvoice::fromJson(replyObject(reply));
    invalidateListAndDetail(ref, quote);
    co_return invoice;
}

engine::Future<CustomerQuoteRevisionSent> reviseAndSendCustomerQuote(engine::Ref ref, CustomerQuoteKey quote) {
    CustomerQuoteRevisionSent out;
    out.revisionId = co_await reviseCustomerQuote(ref, quote);
    out.sent = co_await sendCustomerQuote(ref, {.assessmentId = quote.assessmentId, .quoteId = out.revisionId},
                                          CustomerQuoteDeliveryMode::serverEmail);
    ref.invalidate(customerQuotesProvider(quote.assessmentId));
    co_return out;
}

}  // namespace quillory

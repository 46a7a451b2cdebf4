/*
 * Fetches quote requests and contractor quotes through provider families, and sends the changes
 * made to them. The reads watch the HTTP client, so a new client makes them fetch again; the
 * writes only read it once per call. A write builds its URL and body, awaits the request, and then
 * invalidates the reads whose data it affected, so a thrown request error skips every
 * invalidation. Writes that touch contacts also drop the cached reads of those contacts, by the
 * ids found in the reply.
 */
#include "app/services/providers/quote_requests_providers.h"

#include "app/services/api/api_reply.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/change_signals.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

#include <algorithm>
#include <utility>

namespace quillory {

using vondi::apiUrl;

namespace {

// Contacts named by the contractors concerned: each distinct non-empty id once.
void invalidateContactReads(const engine::Ref& ref, const std::vector<std::optional<std::string>>& contactIds) {
    // Keeps the order of first appearance: for "a", unset, "", "b", "a" the result is "a", "b".
    // The linear search is enough for the few contractors of one call.
    std::vector<std::string> distinct;
    for (const auto& id : contactIds) {
        if (!id || id->empty()) continue;
        if (std::find(distinct.begin(), distinct.end(), *id) == distinct.end()) distinct.push_back(*id);
    }
    // Returns before the controller is read, so a reply without contact ids does not touch the
    // contacts provider at all.
    if (distinct.empty()) return;
    auto controller = ref.read(vondi::contactsControllerProvider.notifier());
    for (const auto& id : distinct) controller->invalidateReads(id);
}

}  // namespace

// --- reads ---

const engine::FutureProviderFamily<std::vector<vondi::QuoteRequestSummary>, std::string> quoteRequestsProvider =
    engine::futureProviderFamily<std::string>(
        "quoteRequestsProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<std::vector<vondi::QuoteRequestSummary>> {
            // Built before the first co_await, because key is a reference and a coroutine keeps
            // only the reference, not the text. The same order holds in the two reads below; a use
            // of key after a wait would need a copy.
            const std::string url = apiUrl({"assessments", key, "quote-requests"});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "listQuoteRequests"});
            co_return decodeQuoteRequestsReply(replyJson(reply));
        })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<std::vector<AssessmentContractorQuote>, std::string>
    assessmentContractorQuotesProvider = engine::futureProviderFamily<std::string>(
        "assessmentContractorQuotesProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<std::vector<AssessmentContractorQuote>> {
            const std::string url = apiUrl({"assessments", key, "contractor-quotes"});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "listAssessmentContractorQuotes"});
            co_return decodeContractorQuotesReply(replyJson(reply));
        })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<vondi::QuoteRequest, std::string> quoteRequestDetailProvider =
    engine::futureProviderFamily<std::string>(
        "quoteRequestDetailProvider",
        [](engine::Ref& ref, const std::string& key) -> engine::Future<vondi::QuoteRequest> {
            const std::string url = apiUrl({"quote-requests", key});
            auto http = co_await ref.watch(vondi::httpClientProvider.future());
            HttpResponse reply = co_await http->get(url, {.operationName = "getQuoteRequest"});
            // Here the reply itself is the request; the two list reads above take theirs from a
            // named member of the reply.
            co_return vondi::QuoteRequest::fromJson(replyObject(reply));
        })
        .autoDispose().userScoped();

// --- writes ---

engine::Future<vondi::QuoteRequest> createQuoteRequest(engine::Ref ref, NewQuoteRequest request) {
    // The request is taken by value, so it lives in the coroutine and can still be used after the
    // waits.
    const std::string url = apiUrl({"assessments", request.assessmentId, "quote-requests"});
    Json body = Json::object();
    body["title"] = request.title;
    // Sent even when empty, unlike notes, files and images, whose keys are left out when there is
    // nothing to send.
    body["lineItemUIDs"] = Json(request.lineItemIds);
    if (request.notes && !request.notes->empty()) body["notes"] = *request.notes;
    if (!request.fileIds.empty()) body["assessmentFileUIDs"] = Json(request.fileIds);
    if (!request.imageIds.empty()) body["assessmentImageUIDs"] = Json(request.imageIds);
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "createQuoteRequest"});
    // Decoded before the invalidation, so a reply rejected here leaves the list as it was.
    const Json decoded = replyObject(reply);
    const vondi::DateTime now = vondi::DateTime::now();
    // Only the id comes from the server, and it is empty when the reply has no "uid". Title and
    // notes repeat the input, the status is assumed to be open, and both times are one reading of
    // the local clock, so they are equal but may differ from the server's. The refetched list
    // brings the stored values.
    vondi::QuoteRequest created(vondi::optionalText(decoded, "uid").value_or(""), request.title, request.notes,
                                vondi::QuoteRequestStatus::open, now, now);
    ref.invalidate(quoteRequestsProvider(request.assessmentId));
    co_return created;
}

engine::Future<std::vector<BatchAddContractorResult>> addContractorsBatchToQuoteRequest(engine::Ref ref,
                                                                                         ContractorsBatch batch) {
    const std::string url = apiUrl({"quote-requests", batch.quoteRequestId, "contractors", "batch"});
    Json contractors = Json::array();
    for (const auto& item : batch.contractors) contractors.push_back(item.toJson());
    Json body = Json::object();
    // Always sent, also when false, so the server need not assume a default.
    body["sendEmail"] = batch.sendEmail;
    body["contractors"] = std::move(contractors);
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "addContractorsBatch"});
    const Json decoded = replyObject(reply);
    // Invalidated before the results are decoded: the server has already taken the batch, so the
    // views must refetch even if decodeBatchAddReply then rejects an entry.
    ref.invalidate(quoteRequestDetailProvider(batch.quoteRequestId));
    ref.invalidate(assessmentContractorQuotesProvider(batch.assessmentId));
    std::vector<BatchAddContractorResult> results = decodeBatchAddReply(decoded);
    std::vector<std::optional<std::string>> contactIds;
    // The ids come from the results, not from the batch, so contacts the server names for
    // contractors given only by name and e-mail are covered too. Entries without an id are skipped
    // by invalidateContactReads.
    for (const auto& result : results) contactIds.push_back(result.contactUID);
    invalidateContactReads(ref, contactIds);
    co_return results;
}

engine::Future<void> updateContractor(engine::Ref ref, ContractorUpdate update) {
    const std::string url = apiUrl({"contractor-quotes", update.contractorQuoteId, "contractor"});
    Json body = Json::object();
    body["name"] = update.name;
    // An empty e-mail is not sent, so it cannot serve to remove the address; that takes
    // clearEmail, whose key appears only when true. With neither, the body holds just the name.
    if (update.email && !update.email->empty()) body["email"] = *update.email;
    if (update.clearEmail) body["clearEmail"] = true;
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->put(url, {.body = std::move(body), .operationName = "updateContractor"});
    const Json decoded = replyObject(reply);
    ref.invalidate(quoteRequestDetailProvider(update.quoteRequestId));
    ref.invalidate(assessmentContractorQuotesProvider(update.assessmentId));
    // The contact is known only from the reply. Without a "contactUID" no contact read is dropped.
    invalidateContactReads(ref, {vondi::optionalText(decoded, "contactUID")});
}

engine::Future<void> applyContractorQuote(engine::Ref ref, ContractorQuoteKey quote) {
    const std::string url = apiUrl({"contractor-quotes", quote.contractorQuoteId, "apply"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->post(url, {.operationName = "applyContractorQuote"});
    // Applying a quote reaches further than the other writes: besides the three quote reads it
    // refreshes the assessment's line items and the list of all assessments, which is one provider
    // and not keyed by id.
    ref.invalidate(quoteRequestsProvider(quote.assessmentId));
    ref.invalidate(quoteRequestDetailProvider(quote.quoteRequestId));
    ref.invalidate(assessmentContractorQuotesProvider(quote.assessmentId));
    ref.invalidate(assessmentLineItemsProvider(quote.assessmentId));
    ref.invalidate(allAssessmentsProvider);
    // Raised last, so whoever reacts to the new version finds the line items already invalidated
    // and does not pick up the old ones.
    ref.read(lineItemsVersionProvider.notifier())->increment();
}

engine::Future<void> removeContractor(engine::Ref ref, ContractorQuoteKey quote) {
    const std::string url = apiUrl({"contractor-quotes", quote.contractorQuoteId});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    // The reply is not examined; it is enough that the call did not throw.
    co_await http->del(url, {.operationName = "removeContractor"});
    ref.invalidate(quoteRequestDetailProvider(quote.quoteRequestId));
    ref.invalidate(quoteRequestsProvider(quote.assessmentId));
    ref.invalidate(assessmentContractorQuotesProvider(quote.assessmentId));
}

// A pure read, fetched anew on each call: nothing is cached in a provider and nothing is
// invalidated.
engine::Future<ContractorInviteMessage> getContractorInviteMessage(engine::Ref ref, std::string contractorQuoteId) {
    const std::string url = apiUrl({"contractor-quotes", contractorQuoteId, "invite-message"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->get(url, {.operationName = "getContractorInviteMessage"});
    co_return ContractorInviteMessage::fromJson(replyObject(reply));
}

engine::Future<ContractorInvite> resendContractorInvite(engine::Ref ref, std::string contractorQuoteId) {
    const std::string url = apiUrl({"contractor-quotes", contractorQuoteId, "resend-invite"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    // A POST, since it makes the server act again, whereas getContractorInviteLink below uses GET.
    // Both decode to the same struct, and neither invalidates a read.
    HttpResponse reply = co_await http->post(url, {.operationName = "resendContractorInvite"});
    co_return ContractorInvite::fromJson(replyObject(reply));
}

engine::Future<ContractorInvite> getContractorInviteLink(engine::Ref ref, std::string contractorQuoteId) {
    const std::string url = apiUrl({"contractor-quotes", contractorQuoteId, "invite-link"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    HttpResponse reply = co_await http->get(url, {.operationName = "getContractorInviteLink"});
    co_return ContractorInvite::fromJson(replyObject(reply));
}

engine::Future<void> updateQuoteRequestAttachments(engine::Ref ref, QuoteRequestAttachments attachments) {
    const std::string url = apiUrl({"quote-requests", attachments.quoteRequestId, "attachments"});
    Json body = Json::object();
    // Both lists are always sent, even when empty, unlike in createQuoteRequest. An empty array
    // states that no attachment of that kind is selected, so callers must pass the full selection
    // and not just the additions.
    body["assessmentFileUIDs"] = Json(attachments.fileIds);
    body["assessmentImageUIDs"] = Json(attachments.imageIds);
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->put(url, {.body = std::move(body), .operationName = "updateQuoteRequestAttachments"});
    ref.invalidate(quoteRequestDetailProvider(attachments.quoteRequestId));
}

engine::Future<void> deleteQuoteRequest(engine::Ref ref, QuoteRequestKey request) {
    const std::string url = apiUrl({"quote-requests", request.quoteRequestId});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->del(url, {.operationName = "deleteQuoteRequest"});
    // The detail read is left alone, as refetching it would ask for the request just deleted.
    ref.invalidate(quoteRequestsProvider(request.assessmentId));
    ref.invalidate(assessmentContractorQuotesProvider(request.assessmentId));
}

engine::Future<void> closeQuoteRequest(engine::Ref ref, QuoteRequestKey request) {
    const std::string url = apiUrl({"quote-requests", request.quoteRequestId, "close"});
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    co_await http->post(url, {.operationName = "closeQuoteRequest"});
    // The request still exists after closing, so its detail is refetched along with both lists of
    // the assessment.
    ref.invalidate(quoteRequestsProvider(request.assessmentId));
    ref.invalidate(quoteRequestDetailProvider(request.quoteRequestId));
    ref.invalidate(assessmentContractorQuotesProvider(request.assessmentId));
}

}  // namespace quillory

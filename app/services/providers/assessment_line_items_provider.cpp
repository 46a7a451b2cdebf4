/*
 * Loads an assessment's line-item tree into the notifier's state and lets edits show there before
 * the server has answered. Each change works on its own copy of the loaded tree, has the journal
 * or the merge alter it and publishes the result with setData. The journal is kept beside the
 * state, so a mutation it hands out must later come back through completeOptimisticUpdate or
 * restoreItemSnapshot. The fingerprint fetch stands apart from the notifier and can be compared or
 * hashed.
 */
#include "app/services/providers/assessment_line_items_provider.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/invalid_argument_error.h"
#include "engine/state/keys.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

namespace quillory {

using vondi::Json;

const engine::AsyncNotifierFamily<AssessmentLineItems> assessmentLineItemsProvider =
    engine::asyncNotifierFamily<AssessmentLineItems, std::string>("assessmentLineItemsProvider").autoDispose().userScoped();

namespace {

// Edits, merges and rollbacks act only on a settled, loaded tree.
bool holdsLoadedTree(const engine::AsyncValue<LineItemsGroupedData>& state) {
    // hasValue alone would also admit a value held during a reload or beside an error.
    return state.hasValue() && !state.isLoading() && !state.hasError();
}

}  // namespace

engine::Future<LineItemsGroupedData> AssessmentLineItems::build(const std::string& assessmentId) {
    // The parameter is a reference, which a suspended coroutine does not keep alive, so the id is
    // copied before the first co_await.
    const std::string id = assessmentId;
    vondi::logInfo("assessmentLineItemsProvider: Fetching line items for " + id);
    // Watched, not read, so a replaced client runs this build again.
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref().watch(vondi::httpClientProvider.future());
    try {
        // Thrown inside the try, so an empty id is logged like a failed request and nothing is
        // sent.
        if (id.empty()) throw InvalidArgumentError("assessmentId", "must not be empty");
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        vondi::HttpResponse reply =
            co_await http->get(vondi::apiUrl({"assessments", id, "line-items-tree"}), {.operationName = "getLineItemsTree"});
        if (reply.statusCode != 200) {
            throw std::runtime_error("Failed to fetch line items tree: " + std::to_string(reply.statusCode) + " " +
                                     reply.body);
        }
        // Awaited here instead of being handed on, so a decoding failure also reaches the catch
        // below.
        co_return co_await decodeOffLoop(std::move(reply), &LineItemsGroupedData::fromReply);
    } catch (...) {
        vondi::logError("Error fetching line items: " + vondi::errorText(std::current_exception()));
        throw;
    }
}

std::optional<LineItemOptimisticMutation> AssessmentLineItems::applyOptimisticUpdate(const std::string& itemId,
                                                                                     const Json& fields) {
    if (!mounted() || !holdsLoadedTree(state())) return std::nullopt;
    LineItemsGroupedData data = state().value();
    // The journal alters the local copy; with no mutation returned, the copy is dropped and
    // watchers are not woken.
    std::optional<LineItemOptimisticMutation> mutation = journal_.applyOptimisticUpdate(data, itemId, fields);
    if (mutation) setData(std::move(data));
    return mutation;
}

void AssessmentLineItems::completeOptimisticUpdate(const LineItemOptimisticMutation& mutation) {
    journal_.complete(mutation);
}

void AssessmentLineItems::restoreItemSnapshot(const LineItemOptimisticMutation& mutation) {
    if (!mounted() || !holdsLoadedTree(state())) {
        // Nothing to put back, but the mutation is settled all the same.
        journal_.complete(mutation);
        return;
    }
    LineItemsGroupedData data = state().value();
    // The tree is published only if the journal reports that it put something back.
    if (journal_.restore(data, mutation)) setData(std::move(data));
}

void AssessmentLineItems::applyUpdatedItems(const std::vector<Json>& items) {
    if (items.empty() || !mounted() || !holdsLoadedTree(state())) return;
    LineItemsGroupedData data = state().value();
    mergeLineItems(data, items);
    setData(std::move(data));
}

LineItemsFingerprint LineItemsFingerprint::fromJson(const Json& json) {
    vondi::requireObject(json);
    // A missing count becomes 0, so a reply with only a totalCost of 12.5 yields a count of 0 and
    // a cost of 12.5.
    return LineItemsFingerprint{vondi::optionalTruncatedInt(json, "count").value_or(0),
                                vondi::numberOrZero(json, "totalCost")};
}

// Takes the ref and id by value, so both live in the coroutine across its awaits. The client is
// read, not watched, so replacing it does not rerun the caller. Failures are not logged here; they
// reach whoever awaits the future.
engine::Future<LineItemsFingerprint> fetchLineItemsFingerprint(engine::Ref ref, std::string assessmentId) {
    if (assessmentId.empty()) throw InvalidArgumentError("assessmentId", "must not be empty");
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.read(vondi::httpClientProvider.future());
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
    vondi::HttpResponse reply = co_await http->get(
        vondi::apiUrl({"assessments", assessmentId, "line-items-fingerprint"}), {.operationName = "getLineItemsFingerprint"});
    if (reply.statusCode != 200) {
        throw std::runtime_error("Failed to fetch fingerprint: " + std::to_string(reply.statusCode));
    }
    co_return LineItemsFingerprint::fromJson(replyObject(reply));
}

}  // namespace quillory

// Combines the same two fields that operator== compares, so equal fingerprints hash alike. That
// includes 0.0 and -0.0, which compare equal and get the same std::hash value.
std::size_t std::hash<quillory::LineItemsFingerprint>::operator()(
    const quillory::LineItemsFingerprint& fingerprint) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(fingerprint.count);
    engine::hashCombine(seed, std::hash<double>{}(fingerprint.totalCost));
    return seed;
}

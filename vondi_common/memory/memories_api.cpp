/*
 * Turns memory operations into HTTP requests and passes the reply bodies to the readers declared
 * in the header. Required texts are trimmed and checked while the request is being built, so a
 * blank one stops the call before anything goes out. create and update read the record back with a
 * second request, whereas del and review just check the reply. Static helpers at the end sort a
 * caught exception by its ApiError code.
 */
#include "vondi_common/memory/memories_api.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

namespace {

constexpr const char* kMemories = "memories";

// Trimmed; empty fails before any request, naming the field.
std::string required(std::string_view text, const char* field) {
    std::string_view trimmed = trimWhitespace(text);
    // The error carries the text as given, before trimming.
    if (trimmed.empty()) throw ArgumentError(std::string(field) + " is required", field, std::string(text));
    return std::string(trimmed);
}

// Reads back one memory; shared by get and the writes that return the fresh record.
engine::Future<Memory> fetchMemory(std::shared_ptr<HttpClientWrapper> http, std::string id) {
    HttpResponse reply = co_await http->get(apiUrl({kMemories, id}), {.operationName = "getMemory"});
    co_return readMemory(reply.body);
}

// An empty uid counts as none. The callback lets list add a query parameter and create add a body
// member under the same rule.
void addAssessment(const MemoryQuery& query, auto&& add) {
    if (query.assessmentUid && !query.assessmentUid->empty()) add(*query.assessmentUid);
}

}  // namespace

MemoriesApi::MemoriesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<Memory>> MemoriesApi::list(MemoryQuery query) {
    // The coroutine holds its own reference: this object may be destroyed while the request is
    // pending, so http_ is not touched after a wait.
    auto http = http_;
    QueryParameters parameters{{"scope", wireText(query.scope)}};
    addAssessment(query, [&](const std::string& uid) { parameters.emplace_back("assessment_uid", uid); });
    HttpResponse reply = co_await http->get(apiUrl({kMemories}, parameters), {.operationName = "listMemories"});
    co_return readMemoryList(reply.body);
}

engine::Future<Memory> MemoriesApi::get(std::string uid) {
    auto http = http_;
    co_return co_await fetchMemory(http, required(uid, "uid"));
}

engine::Future<Memory> MemoriesApi::create(MemoryQuery query, std::string name, std::string content) {
    auto http = http_;
    // Braced lists evaluate left to right, so with both texts blank the error is about name, not
    // content.
    Json body = Json::object({{"scope", wireText(query.scope)},
                              {"name", required(name, "name")},
                              {"content", required(content, "content")}});
    addAssessment(query, [&](const std::string& uid) { body["assessment_uid"] = uid; });
    HttpResponse reply =
        co_await http->post(apiUrl({kMemories}), {.body = std::move(body), .operationName = "createMemory"});
    // The create reply is used for its id alone; a failure in this read comes after the server
    // accepted the create.
    co_return co_await fetchMemory(http, readCreatedMemoryId(reply.body));
}

engine::Future<Memory> MemoriesApi::update(std::string uid, std::string name, std::string content) {
    auto http = http_;
    // Kept trimmed for both requests: " m1 " addresses memories/m1 each time.
    const std::string id = required(uid, "uid");
    Json body = Json::object({{"name", required(name, "name")}, {"content", required(content, "content")}});
    HttpResponse reply =
        co_await http->put(apiUrl({kMemories, id}), {.body = std::move(body), .operationName = "updateMemory"});
    // An unconfirmed write throws here, ahead of the read, so an unchanged record cannot pass for
    // the updated one.
    requireMemoryConfirmation(reply.body, "updateMemory");
    co_return co_await fetchMemory(http, id);
}

engine::Future<void> MemoriesApi::del(std::string uid) {
    auto http = http_;
    const std::string url = apiUrl({kMemories, required(uid, "uid")});
    HttpResponse reply = co_await http->del(url, {.operationName = "deleteMemory"});
    requireMemoryConfirmation(reply.body, "deleteMemory");
}

engine::Future<void> MemoriesApi::review(std::string uid, bool accept, MemoryReviewKind kind,
                                         std::optional<std::string> expectedUpdatedAt) {
    auto http = http_;
    const std::string id = required(uid, "uid");
    Json body = Json::object({{"action", accept ? "accept" : "reject"}});
    // Null for a plain memory, and then no kind is sent.
    if (const char* wire = wireText(kind)) body["kind"] = wire;
    if (expectedUpdatedAt && !expectedUpdatedAt->empty()) body["expectedUpdatedAt"] = *expectedUpdatedAt;
    HttpResponse reply = co_await http->post(apiUrl({kMemories, id, "review"}),
                                             {.body = std::move(body), .operationName = "reviewMemory"});
    requireReviewedId(reply.body, id);
}

engine::Future<MemoryReviewQueue> MemoriesApi::reviewQueue() {
    auto http = http_;
    HttpResponse reply = co_await http->get(apiUrl({kMemories, "review"}), {.operationName = "memoryReviewQueue"});
    co_return readMemoryReviewQueue(reply.body);
}

engine::Future<MemoryAccess> MemoriesApi::access() {
    auto http = http_;
    // What the user may review is derived from the company list, not from a memories route.
    HttpResponse reply = co_await http->get(apiUrl({"companies"}), {.operationName = "getMemoryAccess"});
    co_return readMemoryAccess(reply.body);
}

namespace {

bool hasCode(const std::exception_ptr& error, std::string_view code) {
    if (!error) return false;
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it is how the type and code
        // are reached.
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.code() && *e.code() == code;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool MemoriesApi::isReviewConflict(const std::exception_ptr& error) { return hasCode(error, "HTTP_409"); }

bool MemoriesApi::isWriteRefused(const std::exception_ptr& error) { return hasCode(error, "HTTP_422"); }

// A refused write yields its message alone. Otherwise action "save" and message "timeout" give
// "Failed to save memory: timeout"; a null error throws nothing, so nothing follows the colon and
// space.
std::string MemoriesApi::writeFailureMessage(const std::exception_ptr& error, std::string_view action) {
    std::string reason;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ApiError& e) {
        if (isWriteRefused(error)) return e.message();
        reason = e.message();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown error";
    }
    return "Failed to " + std::string(action) + " memory: " + reason;
}

}  // namespace vondi

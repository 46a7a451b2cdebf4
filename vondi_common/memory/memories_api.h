#pragma once

// REST client of the agent's memories under /go-api/memories. It keeps no
// state between calls; caching and invalidation live in the providers.
// Blank uids, names and contents fail with ArgumentError before anything is
// sent; HTTP failures reach the caller as the HTTP layer raised them.

#include "engine/async/future.h"
#include "vondi_common/memory/memory.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;

// The replies' readers, apart from the client so the fuzz target and the
// bench take them without the transport. Text that is not JSON is a
// FormatException, an empty body or a non-object a TypeError.
std::vector<Memory> readMemoryList(std::string_view body);
Memory readMemory(std::string_view body);
// The new memory's id of a create reply: "id", else "uid" when "id" is
// absent or null; neither gives ArgumentError "uid is required".
std::string readCreatedMemoryId(std::string_view body);
// The reply must be an object whose "ok" is JSON true, else FormatException
// "<operation> response missing success confirmation".
void requireMemoryConfirmation(std::string_view body, std::string_view operation);

// The review queue: "memories" a list; "fragments" and "claims" absent, null
// or lists; read in the order memories, fragments, claims.
MemoryReviewQueue readMemoryReviewQueue(std::string_view body);
// The reply of GET /companies: the first active company role decides.
MemoryAccess readMemoryAccess(std::string_view body);
// A review reply must be an object whose "id" is the reviewed uid.
void requireReviewedId(std::string_view body, std::string_view uid);

class MemoriesApi {
public:
    explicit MemoriesApi(std::shared_ptr<HttpClientWrapper> http);

    // The whole list of the query's scope, in reply order.
    engine::Future<std::vector<Memory>> list(MemoryQuery query);
    engine::Future<Memory> get(std::string uid);
    // Returns the stored record as get reads it back.
    engine::Future<Memory> create(MemoryQuery query, std::string name, std::string content);
    // Returns the fresh record once the server confirmed.
    engine::Future<Memory> update(std::string uid, std::string name, std::string content);
    engine::Future<void> del(std::string uid);
    // Records one decision; `expectedUpdatedAt` (the listed `updatedAtText`)
    // lets the server refuse a decision on a changed item with a 409.
    engine::Future<void> review(std::string uid, bool accept, MemoryReviewKind kind = MemoryReviewKind::memory,
                                std::optional<std::string> expectedUpdatedAt = std::nullopt);
    engine::Future<MemoryReviewQueue> reviewQueue();
    engine::Future<MemoryAccess> access();

    // The item changed after it was listed: an ApiError with code "HTTP_409".
    static bool isReviewConflict(const std::exception_ptr& error);
    // The server refused the write with a 422 that carried no code of its own.
    static bool isWriteRefused(const std::exception_ptr& error);
    // A refused write's own message; else "Failed to <action> memory: <message>".
    static std::string writeFailureMessage(const std::exception_ptr& error, std::string_view action);

    const std::shared_ptr<HttpClientWrapper>& http() const { return http_; }

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi

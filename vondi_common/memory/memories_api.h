#pragma once

// REST client of the agent's memories under /go-api/memories. It keeps no
// state between calls; caching and invalidation live in the providers.
// Blank uids, names and contents fail with ArgumentError before anything is
// sent; HTTP failures reach the caller as the HTTP layer raised them.

#include "engine/async/future.h"
#include "vondi_common/memory/memory.h"

#include <memory>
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

    const std::shared_ptr<HttpClientWrapper>& http() const { return http_; }

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi

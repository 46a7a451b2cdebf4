#pragma once

// The memory client and its lists in the state container. Both hold one
// user's data, so a change of user ends them and drops their late replies.

#include "engine/state/providers.h"
#include "vondi_common/memory/memory.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class MemoriesApi;

// Reads (does not watch) the container's HTTP client; disposed when unwatched.
extern const engine::FutureProvider<std::shared_ptr<MemoriesApi>> memoriesApiProvider;

// One list per query, kept for the run and changed only by invalidation; no retry.
extern const engine::FutureProviderFamily<std::vector<Memory>, MemoryQuery> memoriesProvider;

// What the user may review; disposed when unwatched; no retry.
extern const engine::FutureProvider<MemoryAccess> memoryAccessProvider;

// One memory by uid, "memoryDetailProvider(<uid>)"; disposed when unwatched; no retry.
extern const engine::FutureProviderFamily<Memory, std::string> memoryDetailProvider;

// The review queue, kept for the run; watches the client.
extern const engine::FutureProvider<MemoryReviewQueue> memoryReviewQueueProvider;

}  // namespace vondi

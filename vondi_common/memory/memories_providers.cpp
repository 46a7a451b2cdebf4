/*
 * Wires the memory client and its reads into the state container. memoriesApiProvider builds a
 * MemoriesApi from the HTTP client's future, and the other providers wait for that API and call
 * one method on it. Each provider body only obtains a future and passes it to a helper coroutine,
 * which does the waiting. All are scoped to the user; they differ in disposal, in retry and in
 * whether they read or watch the API.
 */
#include "vondi_common/memory/memories_providers.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/providers/http_client_provider.h"

namespace vondi {

namespace {

// Taken by value, as in the helpers below: a coroutine's reference parameter could dangle once the
// provider body has returned.
engine::Future<std::shared_ptr<MemoriesApi>> memoriesApiOn(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<MemoriesApi>(co_await client);
}

engine::Future<std::vector<Memory>> fetchMemories(engine::Future<std::shared_ptr<MemoriesApi>> api, MemoryQuery query) {
    // Held across the request, since the API provider may be disposed meanwhile.
    std::shared_ptr<MemoriesApi> memories = co_await api;
    co_return co_await memories->list(std::move(query));
}

engine::Future<MemoryAccess> fetchAccess(engine::Future<std::shared_ptr<MemoriesApi>> api) {
    std::shared_ptr<MemoriesApi> memories = co_await api;
    co_return co_await memories->access();
}

engine::Future<Memory> fetchMemory(engine::Future<std::shared_ptr<MemoriesApi>> api, std::string uid) {
    std::shared_ptr<MemoriesApi> memories = co_await api;
    co_return co_await memories->get(std::move(uid));
}

engine::Future<MemoryReviewQueue> fetchQueue(engine::Future<std::shared_ptr<MemoriesApi>> api) {
    std::shared_ptr<MemoriesApi> memories = co_await api;
    co_return co_await memories->reviewQueue();
}

// No delay is offered for any attempt, so the first failure stands.
std::optional<engine::Duration> noRetry(int, const std::exception_ptr&) { return std::nullopt; }

}  // namespace

const engine::FutureProvider<std::shared_ptr<MemoriesApi>> memoriesApiProvider =
    engine::futureProvider("memoriesApiProvider",
                           [](engine::Ref& ref) { return memoriesApiOn(ref.read(httpClientProvider.future())); })
        .autoDispose()
        .userScoped();

const engine::FutureProviderFamily<std::vector<Memory>, MemoryQuery> memoriesProvider =
    engine::futureProviderFamily<MemoryQuery>(
        "memoriesProvider",
        [](engine::Ref& ref, const MemoryQuery& query) {
            // query is copied into the coroutine, which may outlive the reference given here.
            return fetchMemories(ref.read(memoriesApiProvider.future()), query);
        })
        .retry(noRetry)
        .userScoped();

const engine::FutureProvider<MemoryAccess> memoryAccessProvider =
    engine::futureProvider("memoryAccessProvider",
                           [](engine::Ref& ref) { return fetchAccess(ref.read(memoriesApiProvider.future())); })
        .autoDispose()
        .retry(noRetry)
        .userScoped();

const engine::FutureProviderFamily<Memory, std::string> memoryDetailProvider =
    engine::futureProviderFamily<std::string>(
        "memoryDetailProvider",
        [](engine::Ref& ref, const std::string& uid) {
            return fetchMemory(ref.read(memoriesApiProvider.future()), uid);
        })
        .autoDispose()
        .retry(noRetry)
        .userScoped();

// Watching rebuilds the queue when the API is rebuilt, where a read would keep the earlier result.
// No retry rule is set, so the engine's own applies.
const engine::FutureProvider<MemoryReviewQueue> memoryReviewQueueProvider =
    engine::futureProvider("memoryReviewQueueProvider",
                           [](engine::Ref& ref) { return fetchQueue(ref.watch(memoriesApiProvider.future())); })
        .userScoped();

}  // namespace vondi

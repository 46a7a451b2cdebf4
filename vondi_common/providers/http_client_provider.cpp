#include "vondi_common/providers/http_client_provider.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/shared_http_client.h"

namespace vondi {

const engine::FutureProvider<std::shared_ptr<HttpClientWrapper>> httpClientProvider =
    engine::futureProvider("httpClientProvider", [](engine::Ref&) -> engine::Future<std::shared_ptr<HttpClientWrapper>> {
        return engine::makeErrorFuture<std::shared_ptr<HttpClientWrapper>>(
            AuthRequiredException("Cannot create HTTP client: User not authenticated"));
    })
        .autoDispose()
        // A failed build waits for the sign-in state to change; the container never retries it.
        .retry([](int, const std::exception_ptr&) -> std::optional<engine::Duration> { return std::nullopt; });

engine::Future<std::shared_ptr<HttpClientWrapper>> readSharedHttpClient() {
    engine::ProviderContainer& container = engine::requireGlobalProviderContainer();
    engine::Future<std::shared_ptr<HttpClientWrapper>> client = container.read(httpClientProvider.future());
    co_return co_await client;
}

namespace {

// The records' REST calls take the shared client from here.
[[maybe_unused]] const bool suppliesRecords = (setSharedHttpClientSource(readSharedHttpClient), true);

}  // namespace

}  // namespace vondi

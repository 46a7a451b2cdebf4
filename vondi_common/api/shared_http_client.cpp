/*
 * Keeps one process-wide source and asks it for the client on each call, caching nothing.
 */
#include "vondi_common/api/shared_http_client.h"

#include "engine/state/container.h"
#include "vondi_common/utils/errors.h"

#include <utility>

namespace vondi {

namespace {

SharedHttpClientSource& installed() {
    static SharedHttpClientSource source;
    return source;
}

}  // namespace

SharedHttpClientSource setSharedHttpClientSource(SharedHttpClientSource source) {
    return std::exchange(installed(), std::move(source));
}

engine::Future<std::shared_ptr<HttpClientWrapper>> sharedHttpClient() {
    // A copy, so replacing the source during the await does not destroy the one running.
    SharedHttpClientSource source = installed();
    if (!source) {
        (void)engine::requireGlobalProviderContainer();
        // Reached when the container exists but no source was set.
        throw StateError("No shared HTTP client is supplied");
    }
    std::shared_ptr<HttpClientWrapper> client = co_await source();
    co_return client;
}

}  // namespace vondi

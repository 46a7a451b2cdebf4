#include "app/services/providers/overlay_pool_notifier.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

#include <exception>

namespace quillory {

const engine::AsyncNotifierFamily<OverlayPoolNotifier> overlayPoolProvider =
    engine::asyncNotifierFamily<OverlayPoolNotifier, std::string>("overlayPoolProvider").userScoped();

engine::Future<std::vector<PooledOverlayChange>> OverlayPoolNotifier::build(const std::string& assessmentId) {
    // Watched, so a replaced HTTP client loads the pool again.
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref().watch(vondi::httpClientProvider.future());
    const std::string projectId = assessmentId;
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
    co_return co_await OverlayPoolApi(http).list(projectId);
}

engine::Future<OverlayPoolApi> OverlayPoolNotifier::api() {
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref().read(vondi::httpClientProvider.future());
    co_return OverlayPoolApi(co_await client);
}

engine::Future<OverlayPoolApplyResult> OverlayPoolNotifier::apply(std::vector<PooledOverlayChange> changes,
                                                                  std::map<std::string, std::string> adjustments) {
    auto self = shared_from_this();
    const std::string projectId = key();
    OverlayPoolApi client = co_await api();
    OverlayPoolApplyResult result = co_await client.apply(projectId, std::move(changes), std::move(adjustments));
    co_await refresh();
    co_return result;
}

engine::Future<OverlayPoolApplyResult> OverlayPoolNotifier::discard(std::vector<PooledOverlayChange> changes) {
    auto self = shared_from_this();
    const std::string projectId = key();
    OverlayPoolApi client = co_await api();
    OverlayPoolApplyResult result = co_await client.discard(projectId, std::move(changes));
    co_await refresh();
    co_return result;
}

engine::Future<void> OverlayPoolNotifier::refresh() {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    const std::string projectId = key();
    std::exception_ptr failure;
    std::vector<PooledOverlayChange> pool;
    try {
        OverlayPoolApi client = co_await api();
        pool = co_await client.list(projectId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    if (failure) {
        setError(failure);
    } else {
        setData(std::move(pool));
    }
}

}  // namespace quillory

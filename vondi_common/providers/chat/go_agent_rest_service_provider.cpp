/*
 * Wraps the container's HTTP client in the agent REST client as soon as the former is ready.
 */
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"

#include "vondi_common/providers/http_client_provider.h"

namespace vondi {

namespace {

engine::Future<std::shared_ptr<GoAgentRestService>> restServiceOn(
    engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<GoAgentRestService>(co_await client);
}

}  // namespace

const engine::FutureProvider<std::shared_ptr<GoAgentRestService>> goAgentRestServiceProvider =
    engine::futureProvider("goAgentRestServiceProvider", [](engine::Ref& ref) {
        // Watching the future, not reading it once, is what rebuilds the service when the HTTP
        // client is replaced.
        return restServiceOn(ref.watch(httpClientProvider.future()));
    });

}  // namespace vondi

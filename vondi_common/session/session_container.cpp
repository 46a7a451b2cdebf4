/*
 * Assembles the container options of a session: the general HTTP client provider is redirected to
 * the signed-in user's client, and provider failures are logged.
 */
#include "vondi_common/session/session_container.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/provider_error_logging_observer.h"

#include <memory>

namespace vondi {

engine::ProviderContainerOptions sessionContainerOptions() {
    engine::ProviderContainerOptions options;
    // Watching the future makes readers of httpClientProvider wait for the controller's build and
    // follow it when it runs again.
    options.overrides.push_back(httpClientProvider.overrideWith(
        [](engine::Ref& ref) { return ref.watch(httpClientControllerProvider.future()); }));
    options.observers.push_back(std::make_shared<ProviderErrorLoggingObserver>());
    return options;
}

}  // namespace vondi

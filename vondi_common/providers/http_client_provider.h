#pragma once

// The signed-in user's HTTP client as the state container hands it out.
// Auto-dispose, never retried by the container. Its own build has no user to
// build for and fails with AuthRequiredException; start-up overrides it with
// the HTTP client controller's future (vondi_common/session), tests with a
// client of their own.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/api/http_client_wrapper.h"

#include <memory>

namespace vondi {

extern const engine::FutureProvider<std::shared_ptr<HttpClientWrapper>> httpClientProvider;

// The shared client read through the process-wide container: StateError
// "Global provider container not initialized. ..." when none is registered.
// It is also the source the records' REST calls read (api/shared_http_client.h).
engine::Future<std::shared_ptr<HttpClientWrapper>> readSharedHttpClient();

}  // namespace vondi

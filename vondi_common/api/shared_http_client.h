#pragma once

// Where code that holds no state of its own (the records' REST calls) finds
// the signed-in user's shared HTTP client. The state container's layer
// supplies it: the client the process-wide container hands out
// (vondi_common/providers/http_client_provider.h). Records so know nothing
// of state holders.

#include "engine/async/future.h"

#include <functional>
#include <memory>

namespace vondi {

class HttpClientWrapper;

using SharedHttpClientSource = std::function<engine::Future<std::shared_ptr<HttpClientWrapper>>()>;

// Replaces the source (an empty one removes it) and returns the one it replaced.
SharedHttpClientSource setSharedHttpClientSource(SharedHttpClientSource source);

// The shared client from the source. Without a source it fails as a read of
// the process-wide container does before one is registered (StateError
// "Global provider container not initialized. ..."), and nothing is sent.
engine::Future<std::shared_ptr<HttpClientWrapper>> sharedHttpClient();

}  // namespace vondi

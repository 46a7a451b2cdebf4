#pragma once

// The container's agent REST client, made on the container's HTTP client:
// a new HTTP client makes a new REST client (with an empty state-read table).

#include "engine/state/state.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"

#include <memory>

namespace vondi {

// Kept for the container's life.
extern const engine::FutureProvider<std::shared_ptr<GoAgentRestService>> goAgentRestServiceProvider;

}  // namespace vondi

#pragma once

// The container's one address-search service, on its HTTP client: ready once
// the client is, and rebuilt with it after a change of user.

#include "engine/state/state.h"

#include <memory>

namespace vondi {

class GoApiService;

extern const engine::FutureProvider<std::shared_ptr<GoApiService>> goApiServiceProvider;

}  // namespace vondi

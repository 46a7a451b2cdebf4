#pragma once

// The state container as start-up and tests create it: the shared HTTP
// client comes from the HTTP client controller, and provider failures are
// logged.

#include "engine/state/state.h"

namespace vondi {

engine::ProviderContainerOptions sessionContainerOptions();

}  // namespace vondi

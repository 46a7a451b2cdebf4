#pragma once

// Stand-in for the published route location until its own header lands.

#include "engine/state/providers.h"

#include <string>

namespace quillory {

extern const engine::StateProvider<std::string> activeRouteLocationProvider;

}  // namespace quillory

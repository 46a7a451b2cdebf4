#pragma once

// The route of the memory edit page; a location without its inputs goes to the dashboard.

#include "engine/router/route.h"

#include <memory>

namespace quillory {

// On navigator when given (the root's, over the shell), else where it is placed.
engine::Route memoryEditRoute(std::shared_ptr<engine::NavigatorKey> navigator = nullptr);

}  // namespace quillory

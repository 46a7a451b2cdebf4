#pragma once

#include "engine/router/route.h"
#include "ovrin/src/ovrin_config.h"

#include <vector>

namespace ovrin {

// The module's route list: standalone, "/login" then the shell route; embedded, the shell route alone.
std::vector<engine::RouteNode> buildOvrinRoutes(const OvrinConfig& config);
// The task detail and file preview routes, for the host's top level; both cover the host's shell.
std::vector<engine::RouteNode> buildOvrinDetailRoutes(const OvrinConfig& config);

}  // namespace ovrin

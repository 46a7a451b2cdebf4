/*
 * Defines the shared route location state, which is empty until something writes to it.
 */
#include "app/core/shell/route_location_placeholder.h"

namespace quillory {

const engine::StateProvider<std::string> activeRouteLocationProvider =
    engine::stateProvider("activeRouteLocationProvider", [](engine::Ref&) { return std::string(); });

}  // namespace quillory

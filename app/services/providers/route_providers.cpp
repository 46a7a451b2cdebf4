#include "app/services/providers/route_providers.h"

namespace quillory {

const engine::StateProvider<std::string> activeRouteLocationProvider =
    engine::stateProvider("activeRouteLocationProvider", [](engine::Ref&) { return std::string(); });

const engine::StateProviderFamily<std::vector<PageAction>, std::string> pageActionsProvider =
    engine::stateProviderFamily<std::string>(
        "pageActionsProvider", [](engine::Ref&, const std::string&) { return std::vector<PageAction>(); })
        .autoDispose();

}  // namespace quillory

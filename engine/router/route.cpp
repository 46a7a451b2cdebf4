#include "engine/router/route.h"

namespace engine {

RouteNode::RouteNode(Route route) : route_(std::make_shared<const Route>(std::move(route))) {}

RouteNode::RouteNode(ShellRoute route) {
    if (!route.navigatorKey) route.navigatorKey = std::make_shared<NavigatorKey>("shell");
    shell_ = std::make_shared<const ShellRoute>(std::move(route));
}

RouteNode::RouteNode(StatefulShellRoute route) {
    for (std::size_t i = 0; i < route.branches.size(); ++i) {
        auto& branch = route.branches[i];
        if (!branch.navigatorKey) branch.navigatorKey = std::make_shared<NavigatorKey>("branch " + std::to_string(i));
    }
    stateful_ = std::make_shared<const StatefulShellRoute>(std::move(route));
}

}  // namespace engine

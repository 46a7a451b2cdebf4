#pragma once

// Work that must finish even when the view that asked has gone (a write and
// the invalidations after it): run on a scope of the container itself.

#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <utility>

namespace engine {

// work(ref, args...) with a Ref of the global container's own scope, or of
// fallback when there is no global container. Pair it with outlivingTheCaller.
template <typename R, typename... Params, typename... Args>
Future<R> onContainerScope(Ref fallback, Future<R> (*work)(Ref, Params...), Args... args) {
    auto container = globalProviderContainer();
    if (!container) co_return co_await work(fallback, std::move(args)...);
    ListenerScope scope(*container);
    co_return co_await work(scope.ref(), std::move(args)...);
}

}  // namespace engine

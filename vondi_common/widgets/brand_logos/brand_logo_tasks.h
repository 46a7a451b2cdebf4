#pragma once

// Brand-logo changes run to their end when the view that started them
// closes first; only showing the outcome belongs to the view.

#include "engine/async/future.h"
#include "engine/async/task_scope.h"

#include <utility>

namespace vondi::brand_logo_tasks {

namespace detail {
template <typename T>
engine::Future<void> awaitQuietly(engine::Future<T> work) {
    try {
        co_await work;
    } catch (...) {
        // The view that started it reports the failure, or has gone.
    }
}
}  // namespace detail

// Keeps work running in the application's scope and gives it back to await.
template <typename T>
engine::Future<T> keepRunning(engine::Future<T> work) {
    engine::applicationTasks().spawn(detail::awaitQuietly(work));
    return work;
}

}  // namespace vondi::brand_logo_tasks

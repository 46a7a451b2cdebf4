#pragma once

#include "engine/async/future.h"

#include <functional>
#include <type_traits>

namespace engine {

namespace detail {
// Runs job on a pool thread, then done on the main loop.
void runJobOnWorker(std::function<void()> job, std::function<void()> done);
}

// Work running off the main loop that posts its result there (worker jobs,
// page renders): begun when handed over, ended once its result is posted (or
// it is dropped). While any runs, the loop has work coming that it cannot see
// yet; tests wait for it before they move virtual time on.
void beginBackgroundWork();
void endBackgroundWork();
int backgroundWorkInFlight();

// Runs pure computation off the UI thread and completes on the main loop.
// The work must not touch application state.
template <typename F, typename R = std::invoke_result_t<F>>
Future<R> runOnWorker(F work) {
    Completer<R> completer;
    struct Slot {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;
    };
    auto slot = std::make_shared<Slot>();
    detail::runJobOnWorker(
        [slot, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    slot->value.emplace(true);
                } else {
                    slot->value.emplace(work());
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
        },
        [slot, completer] {
            if (slot->error) {
                completer.completeError(slot->error);
            } else if constexpr (std::is_void_v<R>) {
                completer.complete();
            } else {
                completer.complete(std::move(*slot->value));
            }
        });
    return completer.future();
}

}  // namespace engine

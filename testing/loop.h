#pragma once

#include "engine/async/clock.h"
#include "engine/async/future.h"

#include <chrono>
#include <functional>
#include <stdexcept>

namespace testing_support {

// Iterates the GLib main loop until pred holds or the real-time limit passes.
// Returns whether pred held.
bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs pending main-loop work until nothing is ready.
inline void pumpUntilIdle() { engine::runLoopUntilIdle(); }

class LoopTimeout : public std::runtime_error {
public:
    LoopTimeout() : std::runtime_error("future did not complete within the time limit") {}
};

// Runs the loop until the future completes; returns its value or rethrows its
// error. Throws LoopTimeout when the real-time limit passes first.
template <typename T>
T runUntilComplete(const engine::Future<T>& future, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!pumpUntil([&] { return future.isDone(); }, limit)) throw LoopTimeout();
    if constexpr (std::is_void_v<T>) {
        future.value();
    } else {
        return future.value();
    }
}

}  // namespace testing_support

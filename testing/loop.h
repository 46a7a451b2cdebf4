#pragma once

#include "engine/async/clock.h"
#include "engine/async/future.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace testing_support {

// Iterates the GLib main loop until pred holds or the real-time limit passes.
// Returns whether pred held.
bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs pending main-loop work until nothing is ready.
inline void pumpUntilIdle() { engine::runLoopUntilIdle(); }

// Main-loop work is ready to run now (a posted continuation, a reply that came in).
bool loopHasReadyWork();

// Nothing is ready on the loop and no background work is on its way to it:
// what comes next can only come from a timer, or from outside the program.
bool loopIsQuiet();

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

// The message of the future's failure, or "<no failure>" when it succeeds.
template <typename T>
std::string failureText(const engine::Future<T>& future) {
    try {
        runUntilComplete(future);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

// Runs the loop, moving virtual time on to the next timer whenever nothing
// else happens (a few hundred timers at most); returns the future's value or
// rethrows its error.
template <typename T>
T settleOnVirtualClock(engine::VirtualClock& clock, const engine::Future<T>& future) {
    for (int i = 0; i < 400 && !future.isDone(); ++i) {
        if (pumpUntil([&] { return future.isDone(); }, std::chrono::milliseconds(20))) break;
        // A process descheduled under load can see 20 ms pass with work still
        // ready; moving virtual time then would fire timers (a toast's end)
        // before work that comes first in program order.
        if (!loopHasReadyWork()) clock.advanceToNextTimer();
    }
    return runUntilComplete(future, std::chrono::milliseconds(100));
}

// The message of the settled future's failure, or "<no failure>".
template <typename T>
std::string settledFailureText(engine::VirtualClock& clock, const engine::Future<T>& future) {
    try {
        settleOnVirtualClock(clock, future);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

}  // namespace testing_support

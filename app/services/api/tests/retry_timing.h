#pragma once

// Lets virtual time pass the way the HTTP client's retries wait.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <exception>

namespace quillory::api_testing {

// Waits until the next timer is due `after` from now (the attempt has ended
// and its retry wait is scheduled), then lets that time pass.
inline ::testing::AssertionResult advanceWhenDue(engine::VirtualClock& clock, engine::Duration after) {
    const auto due = clock.monotonicNow() + after;
    if (!testing_support::pumpUntil([&] { return clock.nextDue() == due; })) {
        return ::testing::AssertionFailure() << "no timer due in " << after.count() << "us";
    }
    clock.advance(after);
    return ::testing::AssertionSuccess();
}

// What the future failed with; null when it succeeded or never finished.
template <typename T>
std::exception_ptr failureOf(const engine::Future<T>& future) {
    if (!testing_support::pumpUntil([&] { return future.isDone(); })) return nullptr;
    return future.hasError() ? future.error() : nullptr;
}

}  // namespace quillory::api_testing

#pragma once

// What the client tests share beyond the request table: JSON text replies and
// virtual time passing the way the HTTP client's retries wait.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace quillory::api_testing {

// A reply of exactly this JSON text (which need not be valid JSON).
inline testing_support::Reply jsonText(std::string text, int status = 200) {
    return testing_support::Reply::text(status, std::move(text), "application/json");
}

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

#pragma once

#include "engine/async/subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

// Thrown by work that stops because its signal was aborted.
class AbortedError : public std::runtime_error {
public:
    explicit AbortedError(const std::string& reason = "aborted") : std::runtime_error(reason) {}
};

class AbortSignal;

// Owner side of a cancellation: abort() tells every holder of its signal.
// Move-only; destroying it aborts, so work started with its signal ends when
// its owner goes.
class AbortController {
public:
    AbortController();
    AbortController(AbortController&&) noexcept = default;
    AbortController& operator=(AbortController&& other) noexcept;
    AbortController(const AbortController&) = delete;
    AbortController& operator=(const AbortController&) = delete;
    ~AbortController();
    AbortSignal signal() const;
    void abort(std::string reason = "aborted");
    bool aborted() const;
    // Lets go without aborting: its signals never abort from now on.
    void release();

private:
    struct State;
    friend class AbortSignal;
    std::shared_ptr<State> state_;
};

// Cheap to copy. A default-constructed signal never aborts.
class AbortSignal {
public:
    AbortSignal() = default;

    bool aborted() const;
    // False for a default-constructed signal, which never aborts.
    bool canAbort() const { return state_ != nullptr; }
    const std::string& reason() const;
    void throwIfAborted() const;

    // Calls callback once when aborted (from abort(); at once if already aborted).
    // The registration ends when the returned handle is destroyed.
    using Registration = Subscription;
    [[nodiscard]] Registration onAbort(std::function<void()> callback) const;

private:
    friend class AbortController;
    explicit AbortSignal(std::shared_ptr<AbortController::State> state) : state_(std::move(state)) {}
    std::shared_ptr<AbortController::State> state_;
};

}  // namespace engine

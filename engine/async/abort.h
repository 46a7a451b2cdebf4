#pragma once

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
class AbortController {
public:
    AbortController();
    AbortSignal signal() const;
    void abort(std::string reason = "aborted");
    bool aborted() const;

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
    const std::string& reason() const;
    void throwIfAborted() const;

    // Calls callback once when aborted (from abort(); at once if already aborted).
    // The registration ends when the returned handle is destroyed.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&&) noexcept;
        ~Registration();
        void reset();

    private:
        friend class AbortSignal;
        std::weak_ptr<AbortController::State> state_;
        std::uint64_t id_ = 0;
    };
    [[nodiscard]] Registration onAbort(std::function<void()> callback) const;

private:
    friend class AbortController;
    explicit AbortSignal(std::shared_ptr<AbortController::State> state) : state_(std::move(state)) {}
    std::shared_ptr<AbortController::State> state_;
};

}  // namespace engine

#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace engine {

// The one "stop listening" handle: streams, listenables, providers and abort
// registrations all return it. Move-only; ends the registration when
// destroyed or cancelled.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    // probe tells whether the registration still runs (the other side may end it first).
    Subscription(std::function<void()> cancel, std::function<bool()> probe)
        : cancel_(std::move(cancel)), probe_(std::move(probe)) {}
    Subscription(Subscription&& other) noexcept
        : cancel_(std::exchange(other.cancel_, nullptr)), probe_(std::exchange(other.probe_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
            probe_ = std::exchange(other.probe_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        probe_ = nullptr;
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    // The same as cancel(), under the name older call sites use.
    void reset() { cancel(); }
    void close() { cancel(); }
    bool active() const { return cancel_ != nullptr && (!probe_ || probe_()); }

private:
    std::function<void()> cancel_;
    std::function<bool()> probe_;
};

// How every listener hears of a failure: the error and where it happened.
using ErrorCallback = std::function<void(const std::exception_ptr& error, const std::string& stackText)>;

}  // namespace engine

#pragma once

// The delivery hold: every recording delivery (stop, save, drain, import,
// re-send, retry) runs inside one, so that a platform that suspends background
// apps lets it finish. The desktop suspends nothing, so the platform side here
// is inert; only the nesting and its logging are real.

#include "engine/async/future.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillory {

// The platform's side of the hold. The desktop's does nothing and grants no
// budget; tests put in one that counts.
class DeliveryPlatform {
public:
    virtual ~DeliveryPlatform() = default;
    virtual void start() {}
    virtual void stop() {}
    // Seconds of background time left; -1 when the platform grants none.
    virtual engine::Future<double> remainingSeconds();
};

class RecordingDelivery {
public:
    static constexpr const char* kChannelName = "com.quillory/recording_delivery";

    // The one hold of the process.
    static RecordingDelivery& instance();

    explicit RecordingDelivery(std::shared_ptr<DeliveryPlatform> platform = nullptr);
    ~RecordingDelivery();
    RecordingDelivery(const RecordingDelivery&) = delete;
    RecordingDelivery& operator=(const RecordingDelivery&) = delete;

    // Runs action while the platform is asked to let deliveries finish. Nested
    // and overlapping holds talk to the platform only around the outermost.
    // A failing action still releases the hold; its failure is passed on.
    template <typename Action>
    auto hold(Action action) -> decltype(action()) {
        using Result = decltype(action());
        enter();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<typename ResultOf<Result>::type>) {
            try {
                co_await action();
            } catch (...) {
                failure = std::current_exception();
            }
            co_await leave();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<typename ResultOf<Result>::type> value;
            try {
                value.emplace(co_await action());
            } catch (...) {
                failure = std::current_exception();
            }
            co_await leave();
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    engine::Future<double> remainingSeconds();

    int nestingCount() const { return count_; }
    bool handlerRegistered() const { return handlerRegistered_; }

    // Swaps the platform side (tests); null puts back the desktop's.
    void setPlatform(std::shared_ptr<DeliveryPlatform> platform);

private:
    template <typename F>
    struct ResultOf;
    template <typename T>
    struct ResultOf<engine::Future<T>> {
        using type = T;
    };

    void enter();
    engine::Future<void> leave();
    void registerHandler();

    std::shared_ptr<DeliveryPlatform> platform_;
    int count_ = 0;
    bool handlerRegistered_ = false;
    struct Channel;
    std::unique_ptr<Channel> channel_;
};

}  // namespace quillory

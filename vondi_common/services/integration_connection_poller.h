#pragma once

// Waits for an account linked outside the application to show up: calls a
// check every interval until it reports success, the wait is stopped, a newer
// wait takes over, or the timeout passes.

#include "engine/async/clock.h"
#include "engine/async/future.h"

#include <functional>
#include <memory>

namespace vondi {

class IntegrationConnectionPoller {
public:
    static constexpr engine::Duration kInterval = std::chrono::seconds(2);
    static constexpr engine::Duration kTimeout = std::chrono::seconds(120);

    explicit IntegrationConnectionPoller(engine::Duration interval = kInterval, engine::Duration timeout = kTimeout);
    // Stops: no timer of it fires afterwards.
    ~IntegrationConnectionPoller();
    IntegrationConnectionPoller(const IntegrationConnectionPoller&) = delete;
    IntegrationConnectionPoller& operator=(const IntegrationConnectionPoller&) = delete;

    // True once the check says so; false when stopped, overtaken or out of
    // time; a failing check fails it. The first check comes one interval in,
    // and checks never overlap.
    engine::Future<bool> poll(std::function<engine::Future<bool>()> check);
    // Ends the current poll, if any.
    void stop();
    // No poll, no timer and no pending wait.
    bool idle() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace vondi

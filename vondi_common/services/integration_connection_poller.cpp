/*
 * Runs a repeating check as a coroutine whose state sits in a shared block, so a poll still
 * suspended when the poller is destroyed can finish cleanly. Each poll gets a fresh token, and
 * after each suspension the coroutine compares it with the current one before touching the block.
 * Stopping, timing out and starting a newer poll all go through the same stop routine.
 */
#include "vondi_common/services/integration_connection_poller.h"

#include "engine/async/timer.h"

#include <cstdint>
#include <optional>

namespace vondi {

// Outlives the poller while a poll's code still runs, so that code only ever finds its token gone.
struct IntegrationConnectionPoller::Shared {
    engine::Duration interval;
    engine::Duration timeout;
    std::uint64_t current = 0;  // 0: no poll
    // Only grows, so a token is not reused: after polls 1 and 2 the old coroutine holds 1, sees 2
    // and gives up.
    std::uint64_t issued = 0;
    std::optional<engine::Timer> tick;
    std::optional<engine::Timer> deadline;
    std::optional<engine::Completer<bool>> wait;

    void stop() {
        // Cleared first, so code resumed by the steps below already finds its token gone.
        current = 0;
        if (deadline) deadline->cancel();
        deadline.reset();
        if (tick) tick->cancel();
        tick.reset();
        if (auto pending = std::move(wait)) {
            // A moved-from optional still holds a value, so it needs an explicit reset for idle()
            // to become true.
            wait.reset();
            if (!pending->isCompleted()) pending->complete(false);
        }
    }
};

namespace {

engine::Future<bool> runPoll(std::shared_ptr<IntegrationConnectionPoller::Shared> shared, std::uint64_t token,
                             std::function<engine::Future<bool>()> check) {
    const auto mine = [&] { return shared->current == token; };
    while (true) {
        if (!mine()) co_return false;
        engine::Completer<bool> pause;
        shared->wait = pause;
        // Armed anew after each check, so a slow check pushes the next one back instead of
        // overlapping it.
        shared->tick.emplace(shared->interval, [pause] {
            if (!pause.isCompleted()) pause.complete(true);
        });
        const bool waited = co_await pause.future();
        if (!waited || !mine()) {
            if (mine()) shared->stop();
            co_return false;
        }
        shared->wait.reset();
        shared->tick.reset();
        bool found = false;
        try {
            found = co_await check();
        } catch (...) {
            // An overtaken poll must not stop here, or it would cancel the timers of its
            // successor.
            if (mine()) shared->stop();
            throw;
        }
        // Stopped, out of time or overtaken meanwhile: the answer is not ours to give.
        if (!mine()) co_return false;
        if (found) {
            shared->stop();
            co_return true;
        }
    }
}

}  // namespace

IntegrationConnectionPoller::IntegrationConnectionPoller(engine::Duration interval, engine::Duration timeout)
    : shared_(std::make_shared<Shared>()) {
    shared_->interval = interval;
    shared_->timeout = timeout;
}

IntegrationConnectionPoller::~IntegrationConnectionPoller() { shared_->stop(); }

engine::Future<bool> IntegrationConnectionPoller::poll(std::function<engine::Future<bool>()> check) {
    shared_->stop();
    const std::uint64_t token = ++shared_->issued;
    shared_->current = token;
    // Weak, because the block owns this timer; a strong pointer would make the block keep itself
    // alive.
    std::weak_ptr<Shared> weak = shared_;
    shared_->deadline.emplace(shared_->timeout, [weak, token] {
        auto shared = weak.lock();
        if (shared && shared->current == token) shared->stop();
    });
    return runPoll(shared_, token, std::move(check));
}

void IntegrationConnectionPoller::stop() { shared_->stop(); }

bool IntegrationConnectionPoller::idle() const {
    return shared_->current == 0 && !shared_->tick && !shared_->deadline && !shared_->wait;
}

}  // namespace vondi

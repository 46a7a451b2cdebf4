#pragma once

// "The latest call wins": an operation that can be started again before the
// previous run finished (a load, a selection) takes a ticket when it starts
// and applies its result only while that ticket is still the newest. A reply
// that comes back late for an older call is then dropped instead of
// overwriting what the newer call showed.
//
//   LatestCall loads_;
//   auto ticket = loads_.begin();
//   auto data = co_await fetch();
//   if (!ticket.current()) co_return;   // a newer load started meanwhile
//
// Copies of a ticket share its call; the tracker may be destroyed first
// (a ticket of a gone tracker is never current).

#include <cstdint>
#include <memory>

namespace vondi {

class LatestCall {
public:
    class Ticket {
    public:
        Ticket() = default;
        // No newer call has begun on the tracker since this one.
        bool current() const {
            auto counter = counter_.lock();
            return counter && *counter == number_;
        }

    private:
        friend class LatestCall;
        Ticket(std::weak_ptr<const std::uint64_t> counter, std::uint64_t number)
            : counter_(std::move(counter)), number_(number) {}
        std::weak_ptr<const std::uint64_t> counter_;
        std::uint64_t number_ = 0;
    };

    // Starts a call; every ticket handed out before stops being current.
    Ticket begin() {
        ++*counter_;
        return Ticket(counter_, *counter_);
    }
    // Makes every outstanding ticket stale without starting a call.
    void supersede() { ++*counter_; }

private:
    std::shared_ptr<std::uint64_t> counter_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace vondi

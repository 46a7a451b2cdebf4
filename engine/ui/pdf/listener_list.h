#pragma once

// Callbacks heard in the order added; each registration ends with its
// subscription, and one removed during a notification is not called.

#include "engine/async/subscription.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui::pdf {

class ListenerList {
public:
    Subscription add(std::function<void()> listener) {
        const auto id = next_++;
        entries_->emplace_back(id, std::move(listener));
        std::weak_ptr<Entries> weak = entries_;
        return Subscription([weak, id] {
            if (auto list = weak.lock()) std::erase_if(*list, [id](const auto& entry) { return entry.first == id; });
        });
    }
    void notify() const {
        auto copy = *entries_;
        for (auto& [id, listener] : copy) {
            const bool still = std::any_of(entries_->begin(), entries_->end(), [id = id](const auto& e) { return e.first == id; });
            if (still) listener();
        }
    }

private:
    using Entries = std::vector<std::pair<std::uint64_t, std::function<void()>>>;
    std::uint64_t next_ = 0;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace engine::ui::pdf

#pragma once

#include "engine/async/stream.h"
#include "engine/async/uncaught.h"

#include <functional>
#include <map>
#include <memory>

namespace engine {

// Something that tells its listeners "I changed" synchronously. The router
// refreshes on one; notifiers and screens use it for plain change signals.
class Listenable {
public:
    virtual ~Listenable() = default;
    [[nodiscard]] virtual Subscription addListener(std::function<void()> listener) = 0;
};

class ChangeNotifier : public Listenable {
public:
    ChangeNotifier() : listeners_(std::make_shared<Map>()) {}
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    [[nodiscard]] Subscription addListener(std::function<void()> listener) override {
        auto id = nextId_++;
        listeners_->emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
        std::weak_ptr<Map> weak = listeners_;
        return Subscription([weak, id] {
            if (auto m = weak.lock()) m->erase(id);
        });
    }

    bool hasListeners() const { return !listeners_->empty(); }

    void notifyListeners() {
        // Snapshot: listeners may add or remove listeners while being told.
        std::vector<std::weak_ptr<std::function<void()>>> snapshot;
        for (auto& [id, l] : *listeners_) snapshot.push_back(l);
        for (auto& weak : snapshot) {
            if (auto l = weak.lock()) {
                try {
                    (*l)();
                } catch (...) {
                    reportUncaughtError(std::current_exception(), captureStackText());
                }
            }
        }
    }

private:
    using Map = std::map<std::uint64_t, std::shared_ptr<std::function<void()>>>;
    std::shared_ptr<Map> listeners_;
    std::uint64_t nextId_ = 1;
};

// A value that notifies on every assignment.
template <typename T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T value) : value_(std::move(value)) {}
    const T& value() const { return value_; }
    void setValue(T value) {
        value_ = std::move(value);
        notifyListeners();
    }

private:
    T value_;
};

}  // namespace engine

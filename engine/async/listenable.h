#pragma once

#include "engine/async/subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace engine {

// Something that tells its listeners "I changed" synchronously. The router
// refreshes on one; notifiers and screens use it for plain change signals.
class Listenable {
public:
    virtual ~Listenable();
    [[nodiscard]] virtual Subscription addListener(std::function<void()> listener) = 0;
};

class ChangeNotifier : public Listenable {
public:
    ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    [[nodiscard]] Subscription addListener(std::function<void()> listener) override;

    bool hasListeners() const;

    void notifyListeners();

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

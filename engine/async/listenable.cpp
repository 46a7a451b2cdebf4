#include "engine/async/listenable.h"

#include "engine/async/uncaught.h"

#include <vector>

namespace engine {

// Out of line: the first of these is the vtable's key function, and the
// bodies' map and function templates are compiled here rather than in every
// unit that parses the header.
Listenable::~Listenable() = default;

ChangeNotifier::ChangeNotifier() : listeners_(std::make_shared<Map>()) {}

Subscription ChangeNotifier::addListener(std::function<void()> listener) {
    auto id = nextId_++;
    listeners_->emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
    std::weak_ptr<Map> weak = listeners_;
    return Subscription([weak, id] {
        if (auto m = weak.lock()) m->erase(id);
    });
}

bool ChangeNotifier::hasListeners() const { return !listeners_->empty(); }

void ChangeNotifier::notifyListeners() {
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

}  // namespace engine

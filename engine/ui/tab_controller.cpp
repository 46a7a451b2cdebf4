#include "engine/ui/tab_controller.h"

#include <algorithm>

namespace engine::ui {

TabController::TabController(int length, int initialIndex, Duration animationDuration)
    : length_(std::max(1, length)),
      index_(std::clamp(initialIndex, 0, length_ - 1)),
      previousIndex_(index_),
      duration_(animationDuration),
      value_(index_) {}

TabController::~TabController() = default;

void TabController::animateTo(int index) {
    if (index < 0 || index >= length_ || index == index_) return;
    previousIndex_ = index_;
    index_ = index;
    if (duration_.count() <= 0) {
        settle();
        return;
    }
    changing_ = true;
    startedAt_ = Clock::current().monotonicNow();
    frames_ = PeriodicTimer(kFrame, [this](int) { step(); });
}

void TabController::setIndex(int index) {
    if (index < 0 || index >= length_) return;
    frames_.cancel();
    if (index != index_) previousIndex_ = index_;
    index_ = index;
    settle();
}

Subscription TabController::addAnimationListener(std::function<void(double)> listener) {
    return frameNotifier_.addListener([this, listener = std::move(listener)] { listener(value_); });
}

void TabController::step() {
    const double t = std::min(1.0, double((Clock::current().monotonicNow() - startedAt_).count()) / duration_.count());
    // Ease out: fast start, soft landing.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    value_ = previousIndex_ + (index_ - previousIndex_) * eased;
    frameNotifier_.notifyListeners();
    if (t >= 1.0) {
        frames_.cancel();
        settle();
    }
}

void TabController::settle() {
    changing_ = false;
    value_ = index_;
    frameNotifier_.notifyListeners();
    notifyListeners();
}

}  // namespace engine::ui

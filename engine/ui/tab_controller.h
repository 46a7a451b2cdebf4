#pragma once

// The selection of a row of tabs: its length, the selected index and the
// animated move between two indices on the engine clock. Listeners hear of a
// move once, when it has settled; the tab bar's indicator follows the
// animation value frame by frame.

#include "engine/async/clock.h"
#include "engine/async/listenable.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"

#include <functional>

namespace engine::ui {

class TabController : public ChangeNotifier {
public:
    static constexpr Duration kAnimationDuration = milliseconds(300);
    static constexpr Duration kFrame = milliseconds(16);

    // initialIndex is clamped into [0, length); length is at least 1.
    explicit TabController(int length, int initialIndex = 0, Duration animationDuration = kAnimationDuration);
    ~TabController() override;

    int length() const { return length_; }
    int index() const { return index_; }
    // The index selected before the last move.
    int previousIndex() const { return previousIndex_; }
    // True from the start of an animated move until it has settled.
    bool indexIsChanging() const { return changing_; }
    // Where the selection stands between previousIndex and index (a fractional index).
    double animationValue() const { return value_; }

    // Moves to index over the animation duration; listeners are told once it has
    // settled. The same index, or one out of range, does nothing.
    void animateTo(int index);
    // Jumps to index at once and tells the listeners.
    void setIndex(int index);

    // Told on every frame of a move with the animation value.
    [[nodiscard]] Subscription addAnimationListener(std::function<void(double)> listener);

private:
    void step();
    void settle();

    int length_;
    int index_;
    int previousIndex_;
    Duration duration_;
    bool changing_ = false;
    double value_;
    Duration startedAt_{0};
    PeriodicTimer frames_;
    ChangeNotifier frameNotifier_;
};

}  // namespace engine::ui

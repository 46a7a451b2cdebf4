#pragma once

// The keyboard, pointer and focus state of a widget that paints a row of
// stops (buttons, thumbnails) in place of a widget each. Its owner draws and
// hit-tests the stops; this keeps which one has the focus, the hover and the
// press, and steps the focus through them: in at the first going forward or
// the last coming back, Tab and the side arrows step through the usable ones,
// Up, Down and past either end leave (in a column: Tab, Up and Down step, the
// side arrows leave).

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine::ui {

class PaintedStops {
public:
    // count: how many stops the owner has now; usable: whether one takes the focus and runs
    // (none given: every stop does).
    // column: the stops are stacked, so Up and Down step and the side arrows leave.
    PaintedStops(Gtk::Widget& owner, std::function<int()> count, std::function<bool(int)> usable = {},
                 bool column = false);

    int focused() const { return focused_; }
    int hovered() const { return hovered_; }
    int pressed() const { return pressed_; }
    bool usable(int index) const;
    // The stop Enter runs and assistive tools name: the focused one, else the first usable; with
    // none usable the last, so a row with nothing to press still has a name.
    int target() const;

    // Each repaints the owner when it changes; a new focus is named anew.
    void setFocused(int index);
    void setHovered(int index);
    // For new stops: the focus they keep, without repainting or naming; the pointer's hover,
    // press and pending click are dropped.
    void placeFocus(int index) { focused_ = index; }
    void forgetPointer();

    // The owner's focus handler; direction is a Gtk::DirectionType (an int keeps gtk out of here).
    bool focus(int direction);

    // A press on the stop at index (-1: none); an unusable one is not pressed.
    void press(int at);
    // A release over the stop at index: the stop the press and release both landed on, or -1.
    int release(int at);
    // For an owner that is a button, whose release then makes the click: the click runs the stop
    // returned by release, a key's activation runs the target. (x, y): where the release is, in
    // the owner's coordinates; off the owner the button makes no click, so none is expected.
    void releaseForClick(int at, double x, double y);
    void expectKeyClick() { pointerClick_ = false; }
    // The stop the click runs, or -1; forgets the pointer's click.
    int takeClick();

    // Asks the owner's accessible again, so it is named anew, once assistive tools made one.
    void announce();
    void accessibleMade() { accessible_ = true; }

private:
    Gtk::Widget& owner_;
    std::function<int()> count_;
    std::function<bool(int)> usable_;
    bool column_ = false;
    bool accessible_ = false;
    int focused_ = -1;
    int hovered_ = -1;
    int pressed_ = -1;
    int clickedByPointer_ = -1;
    bool pointerClick_ = false;
};

}  // namespace engine::ui

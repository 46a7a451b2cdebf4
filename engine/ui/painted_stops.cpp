#include "engine/ui/painted_stops.h"

#include <gtkmm/enums.h>
#include <gtkmm/widget.h>

#include <utility>

namespace engine::ui {

PaintedStops::PaintedStops(Gtk::Widget& owner, std::function<int()> count, std::function<bool(int)> usable,
                           bool column)
    : owner_(owner), count_(std::move(count)), usable_(std::move(usable)), column_(column) {}

bool PaintedStops::usable(int index) const {
    return index >= 0 && index < count_() && (!usable_ || usable_(index));
}

int PaintedStops::target() const {
    if (usable(focused_)) return focused_;
    const int count = count_();
    for (int i = 0; i < count; ++i) {
        if (usable(i)) return i;
    }
    return count - 1;
}

void PaintedStops::setFocused(int index) {
    if (index == focused_) return;
    focused_ = index;
    announce();
    owner_.queue_draw();
}

void PaintedStops::setHovered(int index) {
    if (index == hovered_) return;
    hovered_ = index;
    owner_.queue_draw();
}

void PaintedStops::forgetPointer() { hovered_ = pressed_ = clickedByPointer_ = -1; }

bool PaintedStops::focus(int directionValue) {
    const auto direction = static_cast<Gtk::DirectionType>(directionValue);
    if (!owner_.get_can_focus() || !owner_.is_sensitive()) return false;
    const bool across = column_ ? direction == Gtk::DIR_LEFT || direction == Gtk::DIR_RIGHT
                                : direction == Gtk::DIR_UP || direction == Gtk::DIR_DOWN;
    // A column is not entered from the side.
    if (column_ && across) return false;
    const int count = count_();
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_RIGHT || direction == Gtk::DIR_DOWN;
    const auto step = [&](int from) {
        for (int i = from + (forward ? 1 : -1); i >= 0 && i < count; i += forward ? 1 : -1) {
            if (usable(i)) return i;
        }
        return -1;
    };
    // The window's focus widget, whether or not the window is active now.
    if (!owner_.is_focus()) {
        const int first = step(forward ? -1 : count);
        if (first < 0) return false;
        setFocused(first);
        owner_.grab_focus();
        return true;
    }
    if (across) return false;
    const int next = step(focused_);
    if (next < 0) return false;
    setFocused(next);
    return true;
}

void PaintedStops::press(int at) {
    if (usable(at)) {
        pressed_ = at;
        setFocused(at);
    } else {
        pressed_ = -1;
    }
    owner_.queue_draw();
}

int PaintedStops::release(int at) {
    const int clicked = at >= 0 && at == pressed_ ? at : -1;
    pressed_ = -1;
    owner_.queue_draw();
    return clicked;
}

void PaintedStops::releaseForClick(int at, double x, double y) {
    clickedByPointer_ = release(at);
    // A press dragged off the owner and released there makes no click: a pointer click left
    // waiting would be taken by the next key's activation, which would then run nothing.
    pointerClick_ = x >= 0 && y >= 0 && x < owner_.get_allocated_width() && y < owner_.get_allocated_height();
}

int PaintedStops::takeClick() {
    const int index = pointerClick_ ? clickedByPointer_ : target();
    pointerClick_ = false;
    clickedByPointer_ = -1;
    return usable(index) ? index : -1;
}

void PaintedStops::announce() {
    // The accessible is made once: asking again names it anew.
    if (accessible_) owner_.get_accessible();
}

}  // namespace engine::ui

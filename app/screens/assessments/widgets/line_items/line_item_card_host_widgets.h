#pragma once

// The host's trailing view and approval button, held across the layouts a
// row builds: each layout gets empty slots, and the layout shown holds the
// widgets; a slot of a layout not shown keeps their size, so its height
// answers for the same contents.

#include "engine/async/subscription.h"

#include <map>

namespace Gtk {
class Box;
class Widget;
}

namespace quillory {

class LineItemHostWidgets {
public:
    LineItemHostWidgets() = default;
    LineItemHostWidgets(const LineItemHostWidgets&) = delete;
    LineItemHostWidgets& operator=(const LineItemHostWidgets&) = delete;
    ~LineItemHostWidgets();

    // Takes over managed widgets (either may be null); those held before and
    // not given again are let go, the same widget given again stays.
    void take(Gtk::Widget* trailing, Gtk::Widget* review);
    // Out of their slots, still held; the slots are forgotten (their layouts go next).
    void detach();
    // Out of their slots and let go; the slots are forgotten too.
    void release();

    // A new managed slot for kind's layout, or null when there is nothing to hold.
    Gtk::Box* trailingSlot(int kind);
    Gtk::Box* reviewSlot(int kind);
    // The widgets move into kind's slots.
    void show(int kind);

    Gtk::Widget* trailing() const { return trailing_; }
    Gtk::Widget* review() const { return review_; }

private:
    struct Slots {
        Gtk::Box* trailing = nullptr;
        Gtk::Box* review = nullptr;
    };
    void place(Gtk::Widget* widget, Gtk::Box* slot);
    void hold(Gtk::Widget*& widget, engine::Subscription& watch);
    static void letGo(Gtk::Widget*& widget, engine::Subscription& watch);

    Gtk::Widget* trailing_ = nullptr;
    Gtk::Widget* review_ = nullptr;
    // GTK may destroy them with the row's window first: then they are forgotten.
    engine::Subscription trailingGone_, reviewGone_;
    std::map<int, Slots> slots_;
};

}  // namespace quillory

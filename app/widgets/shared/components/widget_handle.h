#pragma once

// A weak handle on a widget that may go while work started from it still
// runs: get() is the widget while it is shown, null once it has gone. Late
// steps of that work (toasts, closing a dialog) check it after every wait.

#include <memory>

namespace Gtk {
class Widget;
}

namespace engine::ui {
class ViewScopes;
}

namespace quillory {

class WidgetHandle {
public:
    // Never mounted.
    WidgetHandle() = default;

    // Follows widget until GTK destroys it (or release()).
    static WidgetHandle track(Gtk::Widget& widget);
    // Follows a view until its scopes end: its page left the router's stack,
    // or it was destroyed.
    static WidgetHandle ofView(Gtk::Widget& view, engine::ui::ViewScopes& scopes);

    Gtk::Widget* get() const;
    bool mounted() const { return get() != nullptr; }
    // From now on the widget counts as gone for every copy of this handle.
    void release() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillory

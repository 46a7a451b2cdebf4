#pragma once

// The widget that started some work, while it is shown: null once it is
// destroyed or its page left the router's stack, so late steps of that work
// neither navigate nor toast from a closed view. Copies share one state.

#include <memory>

namespace Gtk {
class Widget;
}

namespace engine::ui {

class ShownWidget {
public:
    explicit ShownWidget(Gtk::Widget& widget);
    Gtk::Widget* get() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace engine::ui

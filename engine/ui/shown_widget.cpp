#include "engine/ui/shown_widget.h"

#include "engine/async/subscription.h"
#include "engine/router/page_scope.h"
#include "engine/ui/widget_signals.h"

namespace engine::ui {

struct ShownWidget::State {
    Gtk::Widget* widget = nullptr;
    Subscription destroyed;
    Subscription left;
};

ShownWidget::ShownWidget(Gtk::Widget& widget) : state_(std::make_shared<State>()) {
    state_->widget = &widget;
    std::weak_ptr<State> weak = state_;
    auto gone = [weak] {
        if (auto state = weak.lock()) state->widget = nullptr;
    };
    state_->destroyed = onWidgetDestroy(widget, gone);
    state_->left = onPageLeft(widget, gone);
}

Gtk::Widget* ShownWidget::get() const { return state_->widget; }

}  // namespace engine::ui

#include "app/widgets/shared/components/widget_handle.h"

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/widget.h>

namespace quillory {

struct WidgetHandle::State {
    Gtk::Widget* widget = nullptr;
    engine::Subscription destroyed;
};

WidgetHandle WidgetHandle::track(Gtk::Widget& widget) {
    WidgetHandle handle;
    handle.state_ = std::make_shared<State>();
    handle.state_->widget = &widget;
    std::weak_ptr<State> weak = handle.state_;
    handle.state_->destroyed = engine::ui::onWidgetDestroy(widget, [weak] {
        if (auto state = weak.lock()) state->widget = nullptr;
    });
    return handle;
}

WidgetHandle WidgetHandle::ofView(Gtk::Widget& view, engine::ui::ViewScopes& scopes) {
    if (scopes.ended()) {
        WidgetHandle gone;
        gone.state_ = std::make_shared<State>();
        return gone;
    }
    WidgetHandle handle = track(view);
    std::weak_ptr<State> weak = handle.state_;
    // The view's listener scope runs its dispose callbacks as the view's scopes end.
    scopes.ref().onDispose([weak] {
        if (auto state = weak.lock()) state->widget = nullptr;
    });
    return handle;
}

Gtk::Widget* WidgetHandle::get() const { return state_ ? state_->widget : nullptr; }

void WidgetHandle::release() const {
    if (state_) state_->widget = nullptr;
}

}  // namespace quillory

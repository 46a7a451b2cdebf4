#include "app/widgets/shared/view_context.h"

#include "engine/async/subscription.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/widget.h>

namespace quillory {
namespace {

class WidgetViewContext : public ViewContext {
public:
    WidgetViewContext(Gtk::Widget& widget, engine::ui::ViewScopes& scopes)
        : widget_(&widget), scopes_(&scopes), destroyed_(std::make_shared<bool>(false)) {
        destroyedWatch_ = engine::ui::onWidgetDestroy(widget, [flag = destroyed_] { *flag = true; });
    }

    // The scopes are a member of the view: alive exactly while the widget is.
    bool mounted() const override { return !*destroyed_ && !scopes_->ended(); }

    engine::Future<void> showNotice(std::string title, std::string text, std::string buttonLabel) override {
        if (!mounted()) co_return;
        engine::ui::DialogSpec<bool> notice{std::move(title), std::move(text),
                                            {{std::move(buttonLabel), "view-notice-ok", true}}, "view-notice"};
        co_await engine::ui::showDialog(*widget_, std::move(notice));
    }

private:
    Gtk::Widget* widget_;
    engine::ui::ViewScopes* scopes_;
    std::shared_ptr<bool> destroyed_;
    engine::Subscription destroyedWatch_;
};

}  // namespace

std::shared_ptr<ViewContext> widgetViewContext(Gtk::Widget& widget, engine::ui::ViewScopes& scopes) {
    return std::make_shared<WidgetViewContext>(widget, scopes);
}

}  // namespace quillory

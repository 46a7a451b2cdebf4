#include "app/widgets/shared/view_context.h"

#include "app/core/build_context_extensions.h"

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

    void showToast(ViewToastLevel level, const std::string& text) override {
        if (!mounted()) return;
        switch (level) {
            case ViewToastLevel::info: BuildContextExtensions::showInfoToast(*widget_, text); break;
            case ViewToastLevel::success: BuildContextExtensions::showSuccessToast(*widget_, text); break;
            case ViewToastLevel::warning: BuildContextExtensions::showWarningToast(*widget_, text); break;
            case ViewToastLevel::error: BuildContextExtensions::showErrorToast(*widget_, text); break;
        }
    }

    Gtk::Widget* widget() const { return mounted() ? widget_ : nullptr; }

private:
    Gtk::Widget* widget_;
    engine::ui::ViewScopes* scopes_;
    std::shared_ptr<bool> destroyed_;
    engine::Subscription destroyedWatch_;
};

}  // namespace

Gtk::Widget* viewContextWidget(const ViewContext& context) {
    const auto* own = dynamic_cast<const WidgetViewContext*>(&context);
    return own ? own->widget() : nullptr;
}

std::shared_ptr<ViewContext> widgetViewContext(Gtk::Widget& widget, engine::ui::ViewScopes& scopes) {
    return std::make_shared<WidgetViewContext>(widget, scopes);
}

}  // namespace quillory

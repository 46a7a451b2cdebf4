#include "app/widgets/cad_viewer/viewer_page_view.h"

#include "app/widgets/cad_viewer/viewer_script.h"
#include "engine/async/task_scope.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtk/gtk.h>

#include <exception>
#include <utility>

namespace quillory {

ViewerPageView::ViewerPageView(engine::Ref ref, std::string pageUrl, std::string handlerName, const char* widgetName,
                               const char* logName)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      pageUrl_(std::move(pageUrl)),
      handlerName_(std::move(handlerName)),
      logName_(logName) {
    set_name(widgetName);
    set_hexpand(true);
    set_vexpand(true);
    // The web view arrives later; the surface watches the slot it goes into from the start.
    slot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    slot_->set_name("viewer_web_view_slot");
    slot_->set_hexpand(true);
    slot_->set_vexpand(true);
    surface_ = Gtk::manage(new vondi::HtmlFramePointerSurface(this->ref(), gate_.controller(), *slot_));
    surface_->set_hexpand(true);
    surface_->set_vexpand(true);
    pack_start(*surface_, true, true);
    surface_->show();
    // Runs before the box destroys its children, so the plug-in's web view is handed back whole.
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<ViewerPageView*>(self)->release();
                     }),
                     this);
}

ViewerPageView::~ViewerPageView() {
    release();
    // Deleted by its C++ owner, the widget is still there and its destroy
    // signal comes after this, so it must not reach this object.
    if (GtkWidget* widget = GTK_WIDGET(gobj())) g_signal_handlers_disconnect_by_data(widget, this);
}

void ViewerPageView::release() {
    if (std::exchange(released_, true)) return;
    events_.cancel();
    gate_.dispose();
    web_view::handBackWebView(platform_, std::exchange(viewId_, std::nullopt), std::exchange(creating_, {}),
                              slot_ ? GTK_WIDGET(slot_->gobj()) : nullptr);
}

void ViewerPageView::onMount() { spawn(createWebView()); }

engine::Future<void> ViewerPageView::createWebView() {
    platform_ = web_view::WebViewPlatform::instance();
    // Listening first: the page may post before create's answer has been read.
    events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
        if (viewId_ && event.viewId == *viewId_) onEvent(event);
    });
    // The page fetches the drawing or model itself, so it needs the network.
    web_view::WebViewCreateOptions options{.javaScriptEnabled = true,
                                           .networkEnabled = true,
                                           .scriptMessageHandlers = {handlerName_}};
    try {
        creating_ = engine::outlivingTheCaller(platform_->create(options));
        viewId_ = co_await creating_;
        creating_ = {};
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(slot_->gobj()), web, TRUE, TRUE, 0);
            gtk_widget_show(web);
        }
        pageCreated(std::make_shared<WebViewScriptEvaluator>(platform_, *viewId_));
        co_await platform_->loadUrl(*viewId_, pageUrl_);
    } catch (const std::exception& e) {
        vondi::logWarning(std::string(logName_) + ": the viewer page could not be loaded: " + e.what());
    }
}

void ViewerPageView::onEvent(const web_view::WebViewEvent& event) {
    using Type = web_view::WebViewEvent::Type;
    if (event.type == Type::loadFinished) {
        pageLoaded();
        return;
    }
    if (event.type != Type::scriptMessage || event.name != handlerName_ || !event.bodyIsJson) return;
    // What the page posts is data: anything that is not one JSON object is dropped.
    vondi::Json message;
    try {
        message = vondi::Json::parse(event.body);
    } catch (const std::exception&) {
        return;
    }
    if (message.is_object()) pageMessage(message);
}

}  // namespace quillory

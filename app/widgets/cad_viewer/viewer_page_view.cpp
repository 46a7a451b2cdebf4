#include "app/widgets/cad_viewer/viewer_page_view.h"

#include "app/widgets/cad_viewer/viewer_script.h"
#include "engine/async/task_scope.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

ViewerPageView::ViewerPageView(engine::Ref ref, engine::Future<std::string> pageUrl, std::string handlerName,
                               ViewerPageTexts texts)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      pageUrlFuture_(std::move(pageUrl)),
      handlerName_(std::move(handlerName)),
      texts_(texts) {
    set_name(texts_.widgetName);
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
    // While the page address is pending; the web view takes its place.
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("viewer_page_spinner");
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->set_hexpand(true);
    spinner_->set_vexpand(true);
    spinner_->set_size_request(32, 32);
    slot_->pack_start(*spinner_, true, true);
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

void ViewerPageView::allowOnlyOrigins(std::vector<std::string> otherOrigins) { otherOrigins_ = std::move(otherOrigins); }

bool ViewerPageView::staysOnPage(const std::string& url, const std::string& pageUrl) {
    const auto target = vondi::urlOrigin(url);
    return target && target == vondi::urlOrigin(pageUrl);
}

void ViewerPageView::release() {
    if (std::exchange(released_, true)) return;
    events_.cancel();
    gate_.dispose();
    web_view::handBackWebView(platform_, std::exchange(viewId_, std::nullopt), std::exchange(creating_, {}),
                              slot_ ? GTK_WIDGET(slot_->gobj()) : nullptr);
}

void ViewerPageView::onMount() { spawn(start()); }

engine::Future<void> ViewerPageView::start() {
    if (spinner_) {
        spinner_->show();
        spinner_->start();
    }
    try {
        pageUrl_ = co_await pageUrlFuture_;
    } catch (const std::exception& e) {
        vondi::logError(std::string(texts_.logName) + ": " + e.what());
        showUnavailable();
        co_return;
    }
    co_await createWebView();
}

void ViewerPageView::removeSpinner() {
    if (spinner_ == nullptr) return;
    gtk_widget_destroy(GTK_WIDGET(std::exchange(spinner_, nullptr)->gobj()));
}

void ViewerPageView::showUnavailable() {
    removeSpinner();
    surface_->hide();
    auto* text = vondi::appearance::makeText(texts_.unavailable, "bodyMedium");
    text->set_name("viewer_page_unavailable");
    text->set_xalign(0.5);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_halign(Gtk::ALIGN_CENTER);
    text->set_valign(Gtk::ALIGN_CENTER);
    text->set_margin_start(24);
    text->set_margin_end(24);
    text->set_margin_top(24);
    text->set_margin_bottom(24);
    pack_start(*text, true, true);
    text->show();
}

engine::Future<void> ViewerPageView::createWebView() {
    platform_ = web_view::WebViewPlatform::instance();
    // Listening first: the page may post before create's answer has been read.
    events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
        if (viewId_ && event.viewId == *viewId_) onEvent(event);
    });
    // The page fetches the drawing or model itself, so it needs the network.
    web_view::WebViewCreateOptions options{.javaScriptEnabled = true,
                                           .networkEnabled = true,
                                           .scriptMessageHandlers = {handlerName_},
                                           .forwardNavigation = true,
                                           .transparentBackground = false,
                                           .forwardConsole = true};
    if (otherOrigins_) {
        if (auto own = vondi::urlOrigin(pageUrl_)) options.allowedOrigins.push_back(*own);
        for (const auto& origin : *otherOrigins_) options.allowedOrigins.push_back(origin);
    }
    try {
        creating_ = engine::outlivingTheCaller(platform_->create(options));
        viewId_ = co_await creating_;
        creating_ = {};
        removeSpinner();
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(slot_->gobj()), web, TRUE, TRUE, 0);
            gtk_widget_show(web);
        }
        pageCreated(std::make_shared<WebViewScriptEvaluator>(platform_, *viewId_));
        co_await platform_->configure(*viewId_, web_view::WebViewSettings{});
        co_await platform_->loadUrl(*viewId_, pageUrl_);
    } catch (const std::exception& e) {
        vondi::logWarning(std::string(texts_.logName) + ": the viewer page could not be loaded: " +
                          redacted(e.what()));
    }
}

void ViewerPageView::keepAuthorizationOutOfLogs() {
    std::string current = authorization();
    if (current.empty() || std::find(heldAuthorizations_.begin(), heldAuthorizations_.end(), current) !=
                                heldAuthorizations_.end()) {
        return;
    }
    // A page lives through a handful of renewals; the oldest ones it no longer holds.
    constexpr std::size_t kKept = 16;
    if (heldAuthorizations_.size() == kKept) heldAuthorizations_.erase(heldAuthorizations_.begin());
    heldAuthorizations_.push_back(std::move(current));
}

std::string ViewerPageView::redacted(std::string text) {
    keepAuthorizationOutOfLogs();
    for (auto it = heldAuthorizations_.rbegin(); it != heldAuthorizations_.rend(); ++it) {
        text = redactAuthorization(std::move(text), *it);
    }
    return text;
}

void ViewerPageView::onEvent(const web_view::WebViewEvent& event) {
    using Type = web_view::WebViewEvent::Type;
    switch (event.type) {
        case Type::loadFinished:
            pageLoaded();
            return;
        case Type::navigationRequest:
            // Links never take the viewer off its page.
            spawn(platform_->decideNavigation(event.viewId, event.requestId, staysOnPage(event.url, pageUrl_)));
            return;
        case Type::loadFailed:
            vondi::logError(std::string(texts_.logName) + ": page failed to load: " +
                            redacted(event.message));
            pageFailed();
            return;
        case Type::consoleMessage:
            if (event.level == "error") {
                vondi::logWarning(std::string(texts_.logName) + ": " + redacted(event.message));
            }
            return;
        case Type::scriptMessage:
            break;
        default:
            return;
    }
    if (event.name != handlerName_ || !event.bodyIsJson) return;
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

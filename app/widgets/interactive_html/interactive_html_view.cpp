#include "app/widgets/interactive_html/interactive_html_view.h"

#include "app/widgets/interactive_html/html_document_rules.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <glib.h>

namespace quillory {

InteractiveHtmlView::InteractiveHtmlView(engine::Ref ref, std::string document)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), page_(vondi::sanitizeHtml(document, htmlFileSanitizePolicy())) {
    set_name("interactive_html_view");
    set_vexpand(true);
}

InteractiveHtmlView::~InteractiveHtmlView() {
    if (!platform_ || !viewId_) return;
    // Destroyed from the toolkit's side, the box is gone before this runs.
    if (GtkWidget* web = platform_->widget(*viewId_); web && gobj() && gtk_widget_get_parent(web) == GTK_WIDGET(gobj())) {
        gtk_container_remove(GTK_CONTAINER(gobj()), web);
    }
    try {
        (void)platform_->dispose(*viewId_);
    } catch (...) {
        // The plug-in is gone already; so is the view.
    }
}

void InteractiveHtmlView::onMount() { spawn(createWebView()); }

engine::Future<void> InteractiveHtmlView::createWebView() {
    platform_ = web_view::WebViewPlatform::instance();
    events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
        if (!viewId_ || event.viewId != *viewId_) return;
        if (event.type == web_view::WebViewEvent::Type::navigationRequest) {
            spawn(decide(event.requestId, event.url, event.userGesture));
        }
    });
    try {
        viewId_ = co_await platform_->create(
            {.javaScriptEnabled = false, .networkEnabled = false, .forwardNavigation = true});
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(gobj()), web, TRUE, TRUE, 0);
            gtk_widget_show(web);
        }
        co_await platform_->loadHtml(*viewId_, page_, std::string("about:blank"));
    } catch (const std::exception& e) {
        vondi::logWarning(std::string("HTML document view failed to load: ") + e.what());
    }
}

engine::Future<void> InteractiveHtmlView::decide(int64_t requestId, std::string url, bool userGesture) {
    const std::string scheme = vondi::htmlUrlScheme(url);
    // The page itself and jumps inside it.
    bool allow = url.empty() || url.rfind("about:blank", 0) == 0;
    if (!allow && userGesture && (scheme == "http" || scheme == "https")) {
        gchar* host = nullptr;
        if (g_uri_split(url.c_str(), G_URI_FLAGS_NONE, nullptr, nullptr, &host, nullptr, nullptr, nullptr, nullptr,
                        nullptr) &&
            host && *host) {
            co_await vondi::openSummaryLink(url);
        }
        g_free(host);
    }
    co_await platform_->decideNavigation(*viewId_, requestId, allow);
}

}  // namespace quillory

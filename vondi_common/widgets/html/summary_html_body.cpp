#include "vondi_common/widgets/html/summary_html_body.h"

#include "engine/async/task_scope.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/html/summary_html.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace vondi {

namespace {

bool documentAddress(const std::string& url) {
    const std::string scheme = htmlUrlScheme(url);
    return scheme == "about" || scheme == "data";
}

// A posted number arrives as JSON text; anything else is no height.
std::optional<double> reportedNumber(const web_view::WebViewEvent& event) {
    if (!event.bodyIsJson || event.body.empty()) return std::nullopt;
    const char first = event.body.front();
    if (!(first == '-' || (first >= '0' && first <= '9'))) return std::nullopt;
    char* end = nullptr;
    const double value = g_ascii_strtod(event.body.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

engine::Future<void> openSummaryLink(std::string url) {
    std::string failure;
    try {
        if (!co_await url_launcher::UrlLauncherPlatform::instance()->launch(url)) {
            failure = "no application opens it";
        }
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) logWarning("Failed to open summary link " + url + ": " + failure);
}

EngineRenderedSummary::EngineRenderedSummary(engine::Ref ref, std::string page, bool scrollable,
                                             SummaryAppLinkCallback onAppLink)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      page_(std::move(page)),
      scrollable_(scrollable),
      onAppLink_(std::move(onAppLink)),
      linkHandler_(static_cast<bool>(onAppLink_)) {
    set_name("summary_html_view");
    set_hexpand(true);
    applyHeight();
    // Runs before the box destroys its children.
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<EngineRenderedSummary*>(self)->release();
                     }),
                     this);
}

EngineRenderedSummary::~EngineRenderedSummary() { release(); }

void EngineRenderedSummary::release() {
    events_.cancel();
    web_view::handBackWebView(platform_, std::exchange(viewId_, std::nullopt), std::exchange(creating_, {}),
                              GTK_WIDGET(gobj()));
}

void EngineRenderedSummary::onMount() { spawn(createWebView()); }

web_view::WebViewSettings EngineRenderedSummary::settings(bool overflow) const {
    if (scrollable_) return {};
    return {.verticalScrollEnabled = overflow,
            .horizontalScrollEnabled = false,
            .verticalScrollBarVisible = overflow,
            .horizontalScrollBarVisible = false};
}

void EngineRenderedSummary::applySettings() {
    if (!viewId_) return;
    spawn(platform_->configure(*viewId_, settings(overflow_)));
}

void EngineRenderedSummary::applyHeight() {
    set_vexpand(scrollable_);
    set_size_request(-1, scrollable_ ? -1 : static_cast<int>(std::lround(height_)));
}

engine::Future<void> EngineRenderedSummary::createWebView() {
    platform_ = web_view::WebViewPlatform::instance();
    // Listening first: the page may post before create's answer has been read.
    events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
        if (viewId_ && event.viewId == *viewId_) onEvent(event);
    });
    web_view::WebViewCreateOptions options{.javaScriptEnabled = true,
                                           .networkEnabled = false,
                                           .forwardNavigation = true,
                                           .transparentBackground = true};
    if (!scrollable_) options.scriptMessageHandlers.emplace_back(kSummaryContentHeightHandler);
    if (linkHandler_) options.scriptMessageHandlers.emplace_back(kDetailsAppLinkHandler);
    try {
        // Runs on when this host goes first, so release can hand the view back.
        creating_ = engine::outlivingTheCaller(platform_->create(options));
        viewId_ = co_await creating_;
        creating_ = {};
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(gobj()), web, TRUE, TRUE, 0);
            gtk_widget_show(web);
        }
        co_await platform_->configure(*viewId_, settings(overflow_));
        co_await platform_->loadHtml(*viewId_, page_, std::string("about:blank"));
    } catch (const std::exception& e) {
        logWarning(std::string("Summary webview failed to load: ") + e.what());
    }
}

void EngineRenderedSummary::update(std::string page, bool scrollable, SummaryAppLinkCallback onAppLink) {
    onAppLink_ = std::move(onAppLink);
    if (scrollable != scrollable_) {
        scrollable_ = scrollable;
        applyHeight();
        applySettings();
    }
    if (page != page_) {
        page_ = std::move(page);
        if (viewId_) spawn(platform_->loadHtml(*viewId_, page_, std::string("about:blank")));
    }
}

void EngineRenderedSummary::onEvent(const web_view::WebViewEvent& event) {
    using Type = web_view::WebViewEvent::Type;
    switch (event.type) {
        case Type::scriptMessage:
            if (event.name == kSummaryContentHeightHandler && !scrollable_) {
                if (!documentAddress(event.url)) {
                    logWarning("Ignoring summary height from non-document URL " + event.url);
                    return;
                }
                onHeightReported(event);
            } else if (event.name == kDetailsAppLinkHandler && linkHandler_) {
                if (!documentAddress(event.url)) {
                    logWarning("Ignoring in-app link from non-document URL " + event.url);
                    return;
                }
                if (onAppLink_ && !event.bodyIsJson && !event.body.empty()) onAppLink_(event.body);
            }
            return;
        case Type::navigationRequest:
            spawn(handleNavigation(event.requestId, event.url, event.userGesture));
            return;
        case Type::loadFailed:
            logWarning("Summary webview failed to load: " + event.message);
            return;
        default:
            return;
    }
}

void EngineRenderedSummary::onHeightReported(const web_view::WebViewEvent& event) {
    const auto reported = reportedNumber(event);
    if (!reported || !(*reported > 0)) return;
    const double height = std::clamp(*reported, 0.0, kSummaryHeightBound);
    const bool overflow = *reported > kSummaryHeightBound;
    const bool overflowChanged = overflow != overflow_;
    if (overflowChanged && viewId_) spawn(platform_->configure(*viewId_, settings(overflow)));
    if (!overflowChanged && std::fabs(height - height_) < 1) return;
    height_ = height;
    overflow_ = overflow;
    applyHeight();
}

engine::Future<void> EngineRenderedSummary::handleNavigation(int64_t requestId, std::string url, bool userGesture) {
    const std::string scheme = htmlUrlScheme(url);
    bool allow = false;
    if (url.empty() || scheme == "about" || scheme == "data") {
        allow = true;
    } else if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        // Only the user's own click leaves the page for another application.
        if (userGesture) co_await openSummaryLink(url);
    }
    co_await platform_->decideNavigation(*viewId_, requestId, allow);
}

SummaryHtmlBody::SummaryHtmlBody(engine::Ref ref, std::string html, bool scrollable, SummaryAppLinkCallback onAppLink)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      html_(std::move(html)),
      scrollable_(scrollable),
      onAppLink_(std::move(onAppLink)) {
    set_name("summary_html_body");
    set_hexpand(true);
    set_vexpand(scrollable_);
}

void SummaryHtmlBody::onMount() {
    rebuild();
    theme_ = listenAppTheme(*this, [this](const AppThemeData&) { rebuild(); });
}

void SummaryHtmlBody::update(std::string html, bool scrollable, SummaryAppLinkCallback onAppLink) {
    html_ = std::move(html);
    scrollable_ = scrollable;
    onAppLink_ = std::move(onAppLink);
    set_vexpand(scrollable_);
    if (host_) rebuild();
}

void SummaryHtmlBody::rebuild() {
    page_ = summaryHtmlDocument(appThemeOf(*this), sanitizeSummaryHtml(html_),
                                detailsAppScripts(static_cast<bool>(onAppLink_)), !scrollable_,
                                scrollable_ ? 12 : 0);
    if (host_) {
        host_->update(page_, scrollable_, onAppLink_);
        return;
    }
    host_ = Gtk::manage(new EngineRenderedSummary(ref(), page_, scrollable_, onAppLink_));
    pack_start(*host_, true, true);
    host_->show();
}

}  // namespace vondi

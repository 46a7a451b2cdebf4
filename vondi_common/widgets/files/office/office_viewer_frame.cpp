/*
 * Shows a hosted viewer page for an office file inside an embedded web view and turns what that
 * page does into three outcomes: keep it, open a link elsewhere, or report failure. Mounting
 * starts a coroutine that subscribes to the platform's events, creates the view, places it in the
 * slot built by the constructor and loads the address. From then on the event handler answers
 * navigation and pop-up requests and ends the spinner or fails. Teardown can come from the
 * widget's destroy signal or the destructor, so it runs through one guarded release.
 */
#include "vondi_common/widgets/files/office/office_viewer_frame.h"

#include "engine/async/task_scope.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/office_viewers.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can give for bytes above 127.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The page address is a signed link: only its host is ever named.
std::string hostOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return "unknown host";
    // The host belongs to the GUri, so it is copied before the unref. An address that parses but
    // has no host, such as a mailto link, also gives "unknown host".
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "unknown host";
    g_uri_unref(uri);
    return host;
}

std::string pathOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return {};
    std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    g_uri_unref(uri);
    return path;
}

std::string schemeOf(const std::string& url) {
    // The peeked scheme is an interned string, so nothing is freed here; null means no valid
    // scheme and becomes "".
    const char* scheme = g_uri_peek_scheme(url.c_str());
    return scheme ? scheme : "";
}

// WebKit's "load request cancelled": a newer load took the frame's place, nothing failed.
constexpr int64_t kLoadCancelled = 302;

}  // namespace

OfficeViewerFrame::OfficeViewerFrame(engine::Ref ref, OfficeViewerFrameInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name("office_viewer_frame");
    set_hexpand(true);
    set_vexpand(true);
    // The web view arrives later; the surface watches the slot it goes into from the start.
    slot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    slot_->set_name("office_viewer_web_view_slot");
    slot_->set_hexpand(true);
    slot_->set_vexpand(true);
    auto* surface = Gtk::manage(new HtmlFramePointerSurface(this->ref(), gate_.controller(), *slot_));
    surface->set_hexpand(true);
    surface->set_vexpand(true);
    add(*surface);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("office_viewer_frame_loading");
    spinner_->set_size_request(32, 32);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->start();
    add_overlay(*spinner_);
    show_all();
    // Runs before the overlay destroys its children, so the plug-in's web view is handed back whole.
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<OfficeViewerFrame*>(self)->release();
                     }),
                     this);
}

OfficeViewerFrame::~OfficeViewerFrame() {
    release();
    if (GtkWidget* widget = GTK_WIDGET(gobj())) g_signal_handlers_disconnect_by_data(widget, this);
}

void OfficeViewerFrame::release() {
    // The destroy signal and the destructor both come here; the flag lets only the first call act.
    if (std::exchange(released_, true)) return;
    // Events stop first, so none reaches this object while its view is being given up.
    events_.cancel();
    gate_.dispose();
    // Passes on the finished view's id or the creation still pending, whichever teardown
    // interrupts, and leaves both members empty.
    web_view::handBackWebView(platform_, std::exchange(viewId_, std::nullopt), std::exchange(creating_, {}),
                              slot_ ? GTK_WIDGET(slot_->gobj()) : nullptr);
}

void OfficeViewerFrame::onMount() { spawn(start()); }

void OfficeViewerFrame::setLoading(bool loading) {
    loading_ = loading;
    if (spinner_) spinner_->set_visible(loading);
}

engine::Future<void> OfficeViewerFrame::start() {
    // The hosted page needs its scripts and the network; it gets no bridge to the app,
    // and every navigation it starts comes here to decide.
    web_view::WebViewCreateOptions options{.javaScriptEnabled = true,
                                           .networkEnabled = true,
                                           .scriptMessageHandlers = {},
                                           .forwardNavigation = true};
    try {
        platform_ = web_view::WebViewPlatform::instance();
        // Subscribed before the view exists and before the load begins, so its early events are
        // not missed. The platform's events are shared between views, hence the id check; until
        // creation ends, viewId_ is empty and everything is ignored.
        events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
            if (viewId_ && event.viewId == *viewId_) onEvent(event);
        });
        creating_ = engine::outlivingTheCaller(platform_->create(options));
        viewId_ = co_await creating_;
        // The id now stands for the view, so release() must no longer see a pending creation.
        creating_ = {};
        gate_.bind(*viewId_);
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(slot_->gobj()), web, TRUE, TRUE, 0);
            // The constructor's show_all() ran before this widget was in the slot, so it is shown
            // by itself.
            gtk_widget_show(web);
        }
        co_await platform_->loadUrl(*viewId_, inputs_.url);
    } catch (...) {
        fail(errorText(std::current_exception()));
    }
}

void OfficeViewerFrame::onEvent(const web_view::WebViewEvent& event) {
    using Type = web_view::WebViewEvent::Type;
    switch (event.type) {
        case Type::navigationRequest: {
            const bool keep = officeViewerKeepsNavigation(event.url, event.navigationType == "link", event.userGesture);
            // Both outcomes are answered under the request's own id; a refused address is then
            // opened outside the frame.
            spawn(platform_->decideNavigation(event.viewId, event.requestId, keep));
            if (!keep) spawn(openSummaryLink(event.url));
            return;
        }
        case Type::newWindowRequest: {
            // Pop-ups never stay inside, a viewer's own included.
            const std::string scheme = lowered(schemeOf(event.url));
            // Other schemes are refused without being opened: "HTTPS" matches once lowered, while
            // "javascript" goes nowhere.
            if (scheme == "http" || scheme == "https" || scheme == "mailto") spawn(openSummaryLink(event.url));
            spawn(platform_->decideNavigation(event.viewId, event.requestId, false));
            return;
        }
        case Type::loadFinished:
            if (event.httpStatus >= 400) {
                // The page did load, but as an error: status 404 is reported as "HTTP 404".
                fail("HTTP " + std::to_string(event.httpStatus));
            } else if (lowered(pathOf(event.url)).find("filenotfound") != std::string::npos) {
                fail("the viewer could not open the document");
                return;
            }
            setLoading(false);
            return;
        case Type::loadFailed:
            // The domain is compared too, since an error code has meaning only within its domain.
            if (event.domain == "WebKitNetworkError" && event.code == kLoadCancelled) return;
            fail(event.message.empty() ? "the page could not be loaded" : event.message);
            return;
        default: return;
    }
}

void OfficeViewerFrame::fail(const std::string& reason) {
    // Only the first failure is logged and passed to onFailed; later ones return here, so the
    // owner hears of it once.
    if (std::exchange(failed_, true)) return;
    logWarning("Office viewer " + hostOf(inputs_.url) + " failed: " + reason);
    if (inputs_.onFailed) inputs_.onFailed();
}

}  // namespace vondi

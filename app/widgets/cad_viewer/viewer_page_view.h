#pragma once

// The hosting shared by the CAD and 3D viewer views: once the viewer page's
// address is there, one web view inside the frame pointer gate's surface,
// loading it and kept on its origin. The subclass is told when the page
// controller exists, when the page has finished loading or failed to, and
// what the page posts to its handler.

#include "app/widgets/viewer_host/viewer_origin_scope.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/html_frame_pointer_surface.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class Spinner;
}  // namespace Gtk

namespace web_view {
struct WebViewEvent;
class WebViewPlatform;
}  // namespace web_view

namespace quillory {

class ViewerScriptEvaluator;

// The texts a view shows and reports of its own.
struct ViewerPageTexts {
    // The widget's name, and the name its log lines start with.
    const char* widgetName;
    const char* logName;
    // Shown in place of the viewer when the page address failed.
    const char* unavailable;
};

class ViewerPageView : public engine::ui::View<Gtk::Box>, public ViewerOriginScope {
public:
    ~ViewerPageView() override;

    const vondi::ViewerFrameGate& gate() const { return gate_; }
    vondi::HtmlFramePointerSurface& surface() const { return *surface_; }
    // The page's address once it is there; empty before.
    const std::string& pageUrl() const { return pageUrl_; }
    // Before the web view is made: it reaches only the page's origin and these.
    void allowOnlyOrigins(std::vector<std::string> otherOrigins) override;
    // Whether a navigation the page starts stays in the viewer: same scheme,
    // host and port (default ports filled in) as pageUrl.
    static bool staysOnPage(const std::string& url, const std::string& pageUrl);
    // The web view's id once it is made.
    std::optional<int64_t> webViewId() const { return viewId_; }

protected:
    // handlerName is the page's one message handler.
    ViewerPageView(engine::Ref ref, engine::Future<std::string> pageUrl, std::string handlerName,
                   ViewerPageTexts texts);

    virtual void pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) = 0;
    virtual void pageLoaded() = 0;
    // The page's main document failed to load (already logged).
    virtual void pageFailed() = 0;
    // The authorization the page holds, kept out of log lines.
    virtual std::string authorization() const = 0;
    // Before new inputs replace the authorization: a page opened with the
    // old one may still print it, and it stays out of log lines too.
    void keepAuthorizationOutOfLogs();
    // A posted JSON object; anything else the page posts never comes here.
    virtual void pageMessage(const vondi::Json& message) = 0;

private:
    void onMount() override;
    engine::Future<void> start();
    engine::Future<void> createWebView();
    void showUnavailable();
    void removeSpinner();
    void onEvent(const web_view::WebViewEvent& event);
    // Hands the web view back to the plug-in and lets the gate go.
    void release();
    // text without any authorization the page has held.
    std::string redacted(std::string text);

    engine::Future<std::string> pageUrlFuture_;
    std::string pageUrl_;
    std::string handlerName_;
    ViewerPageTexts texts_;
    std::optional<std::vector<std::string>> otherOrigins_;
    Gtk::Spinner* spinner_ = nullptr;
    vondi::ViewerFrameGate gate_;
    Gtk::Box* slot_ = nullptr;
    vondi::HtmlFramePointerSurface* surface_ = nullptr;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    std::optional<int64_t> viewId_;
    // The create call not yet answered: a view gone before the answer hands that web view back.
    engine::Future<int64_t> creating_;
    engine::Subscription events_;
    bool released_ = false;
    // Every authorization given to the page so far, the newest last.
    std::vector<std::string> heldAuthorizations_;
};

}  // namespace quillory

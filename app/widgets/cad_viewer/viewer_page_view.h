#pragma once

// The hosting shared by the CAD and 3D viewer views: one web view, inside the
// frame pointer gate's surface, loading the viewer page's address. The
// subclass is told when the page controller exists, when the page has
// finished loading and what the page posts to its handler.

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

namespace web_view {
struct WebViewEvent;
class WebViewPlatform;
}  // namespace web_view

namespace quillory {

class ViewerScriptEvaluator;

class ViewerPageView : public engine::ui::View<Gtk::Box> {
public:
    ~ViewerPageView() override;

    const vondi::ViewerFrameGate& gate() const { return gate_; }
    vondi::HtmlFramePointerSurface& surface() const { return *surface_; }
    const std::string& pageUrl() const { return pageUrl_; }
    // The web view's id once it is made.
    std::optional<int64_t> webViewId() const { return viewId_; }

protected:
    // handlerName is the page's one message handler; widgetName names this widget, logName its log lines.
    ViewerPageView(engine::Ref ref, std::string pageUrl, std::string handlerName, const char* widgetName,
                   const char* logName);

    virtual void pageCreated(std::shared_ptr<ViewerScriptEvaluator> page) = 0;
    virtual void pageLoaded() = 0;
    // A posted JSON object; anything else the page posts never comes here.
    virtual void pageMessage(const vondi::Json& message) = 0;

private:
    void onMount() override;
    engine::Future<void> createWebView();
    void onEvent(const web_view::WebViewEvent& event);
    // Hands the web view back to the plug-in and lets the gate go.
    void release();

    std::string pageUrl_;
    std::string handlerName_;
    const char* logName_;
    vondi::ViewerFrameGate gate_;
    Gtk::Box* slot_ = nullptr;
    vondi::HtmlFramePointerSurface* surface_ = nullptr;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    std::optional<int64_t> viewId_;
    // The create call not yet answered: a view gone before the answer hands that web view back.
    engine::Future<int64_t> creating_;
    engine::Subscription events_;
    bool released_ = false;
};

}  // namespace quillory

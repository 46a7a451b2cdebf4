#pragma once

// A service HTML fragment in an embedded web view: sized to its content
// (auto height) or filling its space and scrolling, with in-app links handed
// to the host and web and mail links opened outside on a user's click.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web_view {
struct WebViewEvent;
struct WebViewSettings;
class WebViewPlatform;
}  // namespace web_view

namespace vondi {

using SummaryAppLinkCallback = std::function<void(const std::string& href)>;

inline constexpr double kSummaryInitialHeight = 220;

// Opens url in the desktop's application for it; a failure is only logged.
engine::Future<void> openSummaryLink(std::string url);

// The web view host: the page as given, shown in one web view for its life.
class EngineRenderedSummary : public engine::ui::View<Gtk::Box> {
public:
    EngineRenderedSummary(engine::Ref ref, std::string page, bool scrollable, SummaryAppLinkCallback onAppLink);
    ~EngineRenderedSummary() override;

    // New inputs: a changed mode re-applies the settings, a changed page loads
    // into the live view (the height stays until the page reports). The
    // handlers stay those the view was made with.
    void update(std::string page, bool scrollable, SummaryAppLinkCallback onAppLink);

    double contentHeight() const { return height_; }
    bool overflowing() const { return overflow_; }
    // The web view's id once it is made.
    std::optional<int64_t> viewId() const { return viewId_; }

private:
    void onMount() override;
    engine::Future<void> createWebView();
    void onEvent(const web_view::WebViewEvent& event);
    void onHeightReported(const web_view::WebViewEvent& event);
    engine::Future<void> handleNavigation(int64_t requestId, std::string url, bool userGesture);
    web_view::WebViewSettings settings(bool overflow) const;
    void applySettings();
    void applyHeight();
    // Hands the web view back to the plug-in.
    void release();

    std::string page_;
    bool scrollable_;
    SummaryAppLinkCallback onAppLink_;
    bool linkHandler_;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    std::optional<int64_t> viewId_;
    // The create call not yet answered: a host gone before the answer hands that view back.
    engine::Future<int64_t> creating_;
    double height_ = kSummaryInitialHeight;
    bool overflow_ = false;
    engine::Subscription events_;
};

class SummaryHtmlBody : public engine::ui::View<Gtk::Box> {
public:
    // The fragment is sanitised before it is placed in the page.
    SummaryHtmlBody(engine::Ref ref, std::string html, bool scrollable = false,
                    SummaryAppLinkCallback onAppLink = nullptr);

    void update(std::string html, bool scrollable, SummaryAppLinkCallback onAppLink = nullptr);
    // The page as given to the web view (made on mount, with the widget's theme).
    const std::string& page() const { return page_; }
    EngineRenderedSummary* host() const { return host_; }

private:
    void onMount() override;
    void rebuild();

    std::string html_;
    bool scrollable_;
    SummaryAppLinkCallback onAppLink_;
    std::string page_;
    EngineRenderedSummary* host_ = nullptr;
    engine::Subscription theme_;
};

}  // namespace vondi

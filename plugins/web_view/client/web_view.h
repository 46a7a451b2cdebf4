#pragma once

// The application's side of the web view plug-in: a replaceable platform
// interface, its implementation over the "com.quillory/web_view" method and
// event channels, and the widget a created view is shown in.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/embedding/fl_binary_messenger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _FlView FlView;

namespace web_view {

inline constexpr const char* kChannelName = "com.quillory/web_view";
inline constexpr const char* kEventChannelName = "com.quillory/web_view/events";

struct WebViewCreateOptions {
    bool javaScriptEnabled = false;
    bool networkEnabled = false;
    std::vector<std::string> scriptMessageHandlers;
    // Every navigation the page starts comes as a navigationRequest to decide.
    bool forwardNavigation = false;
    int64_t navigationTimeoutMs = 10000;
    bool transparentBackground = false;
    // console.error comes as a consoleMessage event.
    bool forwardConsole = false;
    // With network, the only origins ("scheme://host[:port]") the page loads
    // and fetches from; none: any.
    std::vector<std::string> allowedOrigins;
};

// Scrolling and scroll bars of a live view; zoom is always held at 1.
struct WebViewSettings {
    bool verticalScrollEnabled = true;
    bool horizontalScrollEnabled = true;
    bool verticalScrollBarVisible = true;
    bool horizontalScrollBarVisible = true;
    friend bool operator==(const WebViewSettings&, const WebViewSettings&) = default;
};

// One event of one view; the fields its type carries are set, the rest stay empty.
struct WebViewEvent {
    enum class Type { scriptMessage, navigationRequest, newWindowRequest, loadStarted, loadProgress, loadFinished,
                      loadFailed, consoleMessage, other };
    Type type = Type::other;
    int64_t viewId = 0;
    std::string url;
    // scriptMessage
    std::string name, body;
    bool bodyIsJson = false;
    // navigationRequest, newWindowRequest
    int64_t requestId = 0;
    std::string navigationType;
    bool userGesture = false;
    bool redirect = false;
    // loadProgress, loadFinished
    double progress = 0;
    int64_t httpStatus = 0;
    // loadFailed (message also for consoleMessage)
    std::string domain, message;
    // consoleMessage
    std::string level;
    int64_t code = 0;
};

class WebViewPlatform {
public:
    virtual ~WebViewPlatform() = default;
    WebViewPlatform(const WebViewPlatform&) = delete;
    WebViewPlatform& operator=(const WebViewPlatform&) = delete;

    // The current instance starts as a MethodChannelWebView on the default
    // messenger and the host set with setPlatformViewHost, made on first use.
    static std::shared_ptr<WebViewPlatform> instance();
    // Throws std::invalid_argument for a null instance.
    static void setInstance(std::shared_ptr<WebViewPlatform> platform);

    // The id of a new view; its widget is widget(id) until dispose.
    virtual engine::Future<int64_t> create(WebViewCreateOptions options) = 0;
    // baseUrl none: about:blank.
    virtual engine::Future<void> loadHtml(int64_t viewId, std::string html,
                                          std::optional<std::string> baseUrl = std::nullopt) = 0;
    // http, https, about and data addresses only. The default has no loader and throws std::logic_error.
    virtual engine::Future<void> loadUrl(int64_t viewId, std::string url);
    // The result as text (a string as it is, other values as JSON); none for undefined and null.
    virtual engine::Future<std::optional<std::string>> evaluateJavascript(int64_t viewId, std::string script) = 0;
    virtual engine::Future<void> decideNavigation(int64_t viewId, int64_t requestId, bool allow) = 0;
    virtual engine::Future<void> configure(int64_t viewId, WebViewSettings settings) = 0;
    virtual engine::Future<void> dispose(int64_t viewId) = 0;
    // Every view's events; listeners pick theirs by viewId.
    virtual engine::Stream<WebViewEvent> events() = 0;
    // The view's widget (transfer none), or null when there is none.
    virtual GtkWidget* widget(int64_t viewId) = 0;

protected:
    WebViewPlatform() = default;
};

class MethodChannelWebView : public WebViewPlatform {
public:
    // With no messenger, the default one; with no host, the one of setPlatformViewHost.
    explicit MethodChannelWebView(FlBinaryMessenger* messenger = nullptr, FlView* host = nullptr);
    ~MethodChannelWebView() override;

    engine::Future<int64_t> create(WebViewCreateOptions options) override;
    engine::Future<void> loadHtml(int64_t viewId, std::string html,
                                  std::optional<std::string> baseUrl = std::nullopt) override;
    engine::Future<void> loadUrl(int64_t viewId, std::string url) override;
    engine::Future<std::optional<std::string>> evaluateJavascript(int64_t viewId, std::string script) override;
    engine::Future<void> decideNavigation(int64_t viewId, int64_t requestId, bool allow) override;
    engine::Future<void> configure(int64_t viewId, WebViewSettings settings) override;
    engine::Future<void> dispose(int64_t viewId) override;
    engine::Stream<WebViewEvent> events() override;
    GtkWidget* widget(int64_t viewId) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The engine view whose platform views the default client shows (the application's entry sets it).
void setPlatformViewHost(FlView* host);

// Gives a host's web view back to the plug-in, which owns it: the one made
// (taken out of parent first, so it is not destroyed with the host), or else
// the one that creating, still unanswered, makes.
void handBackWebView(const std::shared_ptr<WebViewPlatform>& platform, std::optional<int64_t> viewId,
                     engine::Future<int64_t> creating, GtkWidget* parent);

}  // namespace web_view

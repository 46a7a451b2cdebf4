#include "plugins/web_view/client/web_view.h"

#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_view.h"
#include "engine/embedding/method_channel.h"
#include "engine/embedding/value.h"

#include <stdexcept>
#include <utility>

namespace web_view {

namespace {

using engine::Value;

std::shared_ptr<WebViewPlatform>& currentPlatform() {
    static std::shared_ptr<WebViewPlatform> platform;
    return platform;
}

FlView*& defaultHost() {
    static FlView* host = nullptr;
    return host;
}

std::string text(const Value& map, const char* key) {
    auto v = map.lookup(key);
    return v && v->type() == FL_VALUE_TYPE_STRING ? std::string(v->asString()) : std::string();
}

int64_t integer(const Value& map, const char* key) {
    auto v = map.lookup(key);
    return v && v->type() == FL_VALUE_TYPE_INT ? v->asInt() : 0;
}

bool flag(const Value& map, const char* key) {
    auto v = map.lookup(key);
    return v && v->type() == FL_VALUE_TYPE_BOOL && v->asBool();
}

WebViewEvent::Type typeOf(const std::string& type) {
    using T = WebViewEvent::Type;
    if (type == "scriptMessage") return T::scriptMessage;
    if (type == "navigationRequest") return T::navigationRequest;
    if (type == "newWindowRequest") return T::newWindowRequest;
    if (type == "loadStarted") return T::loadStarted;
    if (type == "loadProgress") return T::loadProgress;
    if (type == "loadFinished") return T::loadFinished;
    if (type == "loadFailed") return T::loadFailed;
    if (type == "consoleMessage") return T::consoleMessage;
    return T::other;
}

WebViewEvent readEvent(const Value& e) {
    WebViewEvent event;
    if (e.type() != FL_VALUE_TYPE_MAP) return event;
    event.type = typeOf(text(e, "type"));
    event.viewId = integer(e, "viewId");
    event.url = text(e, "url");
    event.name = text(e, "name");
    event.body = text(e, "body");
    event.bodyIsJson = flag(e, "bodyIsJson");
    event.requestId = integer(e, "requestId");
    event.navigationType = text(e, "navigationType");
    event.userGesture = flag(e, "userGesture");
    event.redirect = flag(e, "redirect");
    if (auto p = e.lookup("progress"); p && p->type() == FL_VALUE_TYPE_FLOAT) event.progress = p->asFloat();
    event.httpStatus = integer(e, "httpStatus");
    event.domain = text(e, "domain");
    event.message = text(e, "message");
    event.code = integer(e, "code");
    event.level = text(e, "level");
    return event;
}

engine::Future<void> ignoreReply(engine::Future<Value> reply) { co_await reply; }

engine::Future<int64_t> readViewId(engine::Future<Value> reply) {
    Value id = co_await reply;
    if (id.type() != FL_VALUE_TYPE_INT) throw std::runtime_error("create answered without a view id");
    co_return id.asInt();
}

engine::Future<std::optional<std::string>> readResult(engine::Future<Value> reply) {
    Value result = co_await reply;
    if (result.type() == FL_VALUE_TYPE_NULL) co_return std::nullopt;
    if (result.type() != FL_VALUE_TYPE_STRING) throw std::runtime_error("evaluateJavascript answered with no text");
    co_return std::string(result.asString());
}

}  // namespace

std::shared_ptr<WebViewPlatform> WebViewPlatform::instance() {
    auto& platform = currentPlatform();
    if (!platform) platform = std::make_shared<MethodChannelWebView>();
    return platform;
}

void WebViewPlatform::setInstance(std::shared_ptr<WebViewPlatform> platform) {
    if (!platform) throw std::invalid_argument("WebViewPlatform instance must not be null");
    currentPlatform() = std::move(platform);
}

engine::Future<void> WebViewPlatform::loadUrl(int64_t, std::string) {
    throw std::logic_error("this web view platform loads no addresses");
}

void setPlatformViewHost(FlView* host) { defaultHost() = host; }

void handBackWebView(const std::shared_ptr<WebViewPlatform>& platform, std::optional<int64_t> viewId,
                     engine::Future<int64_t> creating, GtkWidget* parent) {
    if (!platform) return;
    if (!viewId) {
        if (!creating.valid()) return;
        creating.onComplete([creating, platform] {
            if (creating.hasError()) {
                creating.ignoreError();
            } else {
                engine::unawaited(platform->dispose(creating.value()));
            }
        });
        return;
    }
    if (GtkWidget* web = platform->widget(*viewId); web && parent && gtk_widget_get_parent(web) == parent) {
        gtk_container_remove(GTK_CONTAINER(parent), web);
    }
    engine::unawaited(platform->dispose(*viewId));
}

struct MethodChannelWebView::State {
    State(FlBinaryMessenger* messenger, FlView* host)
        : channel(kChannelName, messenger), eventChannel(kEventChannelName, messenger), host(host) {}
    engine::MethodChannel channel;
    engine::EventChannel eventChannel;
    FlView* host;
    engine::StreamController<WebViewEvent> controller;
    engine::Subscription subscription;
};

MethodChannelWebView::MethodChannelWebView(FlBinaryMessenger* messenger, FlView* host)
    : state_(std::make_shared<State>(messenger, host ? host : defaultHost())) {
    std::weak_ptr<State> weak = state_;
    state_->subscription = state_->eventChannel.receiveBroadcastStream().listen([weak](const Value& e) {
        if (auto state = weak.lock()) state->controller.add(readEvent(e));
    });
}

MethodChannelWebView::~MethodChannelWebView() { state_->subscription.cancel(); }

engine::Future<int64_t> MethodChannelWebView::create(WebViewCreateOptions options) {
    Value handlers = Value::list();
    for (const auto& name : options.scriptMessageHandlers) handlers.append(name);
    Value args = Value::map({{"javaScriptEnabled", options.javaScriptEnabled},
                             {"networkEnabled", options.networkEnabled},
                             {"scriptMessageHandlers", handlers},
                             {"forwardNavigation", options.forwardNavigation},
                             {"navigationTimeoutMs", options.navigationTimeoutMs},
                             {"transparentBackground", options.transparentBackground},
                             {"forwardConsole", options.forwardConsole}});
    if (!options.allowedOrigins.empty()) {
        Value origins = Value::list();
        for (const auto& origin : options.allowedOrigins) origins.append(origin);
        args.set("allowedOrigins", origins);
    }
    return readViewId(state_->channel.invokeMethod("create", args));
}

engine::Future<void> MethodChannelWebView::loadHtml(int64_t viewId, std::string html,
                                                    std::optional<std::string> baseUrl) {
    Value args = Value::map({{"viewId", viewId}, {"html", std::move(html)}});
    if (baseUrl) args.set("baseUrl", *baseUrl);
    return ignoreReply(state_->channel.invokeMethod("loadHtml", args));
}

engine::Future<void> MethodChannelWebView::loadUrl(int64_t viewId, std::string url) {
    return ignoreReply(
        state_->channel.invokeMethod("loadUrl", Value::map({{"viewId", viewId}, {"url", std::move(url)}})));
}

engine::Future<std::optional<std::string>> MethodChannelWebView::evaluateJavascript(int64_t viewId,
                                                                                    std::string script) {
    return readResult(
        state_->channel.invokeMethod("evaluateJavascript", Value::map({{"viewId", viewId}, {"script", script}})));
}

engine::Future<void> MethodChannelWebView::decideNavigation(int64_t viewId, int64_t requestId, bool allow) {
    return ignoreReply(state_->channel.invokeMethod(
        "decideNavigation", Value::map({{"viewId", viewId}, {"requestId", requestId}, {"allow", allow}})));
}

engine::Future<void> MethodChannelWebView::configure(int64_t viewId, WebViewSettings settings) {
    return ignoreReply(state_->channel.invokeMethod(
        "configure", Value::map({{"viewId", viewId},
                                 {"verticalScrollEnabled", settings.verticalScrollEnabled},
                                 {"horizontalScrollEnabled", settings.horizontalScrollEnabled},
                                 {"verticalScrollBarVisible", settings.verticalScrollBarVisible},
                                 {"horizontalScrollBarVisible", settings.horizontalScrollBarVisible}})));
}

engine::Future<void> MethodChannelWebView::dispose(int64_t viewId) {
    return ignoreReply(state_->channel.invokeMethod("dispose", Value::map({{"viewId", viewId}})));
}

engine::Stream<WebViewEvent> MethodChannelWebView::events() { return state_->controller.stream(); }

GtkWidget* MethodChannelWebView::widget(int64_t viewId) {
    return state_->host ? fl_view_get_platform_view(state_->host, viewId) : nullptr;
}

}  // namespace web_view

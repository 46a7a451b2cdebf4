#include "plugins/web_view/web_view_plugin.h"

#include "engine/embedding/event_channel.h"
#include "engine/embedding/method_channel.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// The first page of a run starts WebKit's helper processes.
constexpr std::chrono::seconds kLoadLimit{60};

std::string str(const Value& map, const char* key) {
    auto v = map.lookup(key);
    return v && v->type() == FL_VALUE_TYPE_STRING ? std::string(v->asString()) : std::string();
}

// A window with an engine view, the plug-in registered on it, and every event recorded.
class WebViewPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host_.emplace();
        view_ = host_->view();
        // The application's own tree, where it places the web views.
        box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(view_), box_);
        host_->registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
        host_->show();
        FlBinaryMessenger* messenger = host_->messenger();
        channel_.emplace("com.quillory/web_view", messenger);
        events_.emplace("com.quillory/web_view/events", messenger);
        subscription_ = events_->receiveBroadcastStream().listen([this](const Value& e) { received_.push_back(e); });
        pumpUntilIdle();
    }

    void TearDown() override {
        subscription_.cancel();
        events_.reset();
        channel_.reset();
        host_.reset();
    }

    Value call(const char* method, const Value& args) { return runUntilComplete(channel_->invokeMethod(method, args)); }

    std::string errorCode(const char* method, const Value& args) {
        try {
            call(method, args);
        } catch (const engine::PlatformException& e) {
            return e.code();
        }
        return "(none)";
    }

    // Creates a view and places its widget in the engine view, as the application does.
    int64_t create(const Value& options) {
        const int64_t id = call("create", options).asInt();
        GtkWidget* widget = fl_view_get_platform_view(view_, id);
        EXPECT_TRUE(WEBKIT_IS_WEB_VIEW(widget));
        if (widget) gtk_box_pack_start(GTK_BOX(box_), widget, TRUE, TRUE, 0);
        return id;
    }

    WebKitWebView* web(int64_t id) { return WEBKIT_WEB_VIEW(fl_view_get_platform_view(view_, id)); }

    // The first event, from the given index on, that matches; nullopt when none comes in time.
    std::optional<Value> waitFor(const std::function<bool(const Value&)>& match, size_t from = 0) {
        std::optional<Value> found;
        pumpUntil(
            [&] {
                for (size_t i = from; i < received_.size(); ++i) {
                    if (match(received_[i])) {
                        found = received_[i];
                        return true;
                    }
                }
                return false;
            },
            kLoadLimit);
        return found;
    }

    static std::function<bool(const Value&)> ofType(int64_t id, std::string type) {
        return [id, type](const Value& e) { return e.lookup("viewId")->asInt() == id && str(e, "type") == type; };
    }

    void loadHtml(int64_t id, const std::string& html, std::optional<std::string> base = std::nullopt) {
        const size_t from = received_.size();
        Value args = Value::map({{"viewId", id}, {"html", html}});
        if (base) args.set("baseUrl", *base);
        call("loadHtml", args);
        ASSERT_TRUE(waitFor(ofType(id, "loadFinished"), from)) << "page did not load";
    }

    Value evaluate(int64_t id, const std::string& script) {
        return call("evaluateJavascript", Value::map({{"viewId", id}, {"script", script}}));
    }

    std::optional<testing_support::PluginHost> host_;
    FlView* view_ = nullptr;
    GtkWidget* box_ = nullptr;
    std::optional<engine::MethodChannel> channel_;
    std::optional<engine::EventChannel> events_;
    engine::Subscription subscription_;
    std::vector<Value> received_;
};

TEST_F(WebViewPlugin, LoadsHtmlReportsItsLoadAndEvaluatesScriptAsText) {
    const int64_t id = create(Value::map({{"javaScriptEnabled", true}}));
    loadHtml(id, "<p id='x'>hello</p>");
    EXPECT_TRUE(waitFor(ofType(id, "loadStarted")));
    auto progress = waitFor(ofType(id, "loadProgress"));
    ASSERT_TRUE(progress);
    auto finished = waitFor(ofType(id, "loadFinished"));
    EXPECT_EQ(str(*finished, "url"), "about:blank");

    const std::vector<std::pair<std::string, Value>> cases = {
        {"document.getElementById('x').textContent", Value("hello")},
        {"1 + 2", Value("3")},
        {"({a: [1, 'b']})", Value("{\"a\":[1,\"b\"]}")},
        {"undefined", Value()},
        {"null", Value()},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(evaluate(id, script), expected) << script;

    try {
        evaluate(id, "throw new Error('boom')");
        ADD_FAILURE() << "a thrown error was answered as success";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "javascript_error");
        EXPECT_NE(e.message().value_or("").find("boom"), std::string::npos) << e.message().value_or("");
    }
}

TEST_F(WebViewPlugin, JavaScriptIsOffUnlessAsked) {
    const int64_t id = create(Value::map());
    // A page script that would post a message if it ran.
    loadHtml(id, "<p id='x'>static</p><script>document.title = 'ran'</script>");
    EXPECT_EQ(errorCode("evaluateJavascript", Value::map({{"viewId", id}, {"script", "1"}})), "javascript_disabled");
    EXPECT_STRNE(webkit_web_view_get_title(web(id)), "ran");
    WebKitSettings* settings = webkit_web_view_get_settings(web(id));
    EXPECT_FALSE(webkit_settings_get_enable_javascript(settings));
    EXPECT_FALSE(webkit_settings_get_allow_universal_access_from_file_urls(settings));
}

TEST_F(WebViewPlugin, ScriptMessagesReachTheApplicationWithHandlerAndBody) {
    const int64_t id = create(Value::map({{"javaScriptEnabled", true}, {"scriptMessageHandlers", Value::list({"bridge", "other"})}}));
    loadHtml(id,
             "<script>"
             "window.webkit.messageHandlers.bridge.postMessage('hi');"
             "window.webkit.messageHandlers.other.postMessage([480.5, 'a', {n: 1}]);"
             "</script>");
    auto text = waitFor([&](const Value& e) { return str(e, "type") == "scriptMessage" && str(e, "name") == "bridge"; });
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, Value::map({{"type", "scriptMessage"},
                                 {"viewId", id},
                                 {"name", "bridge"},
                                 {"body", "hi"},
                                 {"bodyIsJson", false},
                                 {"url", "about:blank"}}));
    auto json = waitFor([&](const Value& e) { return str(e, "type") == "scriptMessage" && str(e, "name") == "other"; });
    ASSERT_TRUE(json);
    EXPECT_EQ(str(*json, "body"), "[480.5,\"a\",{\"n\":1}]");
    EXPECT_TRUE(json->lookup("bodyIsJson")->asBool());
    // A name that was not registered has no handler in the page.
    EXPECT_EQ(evaluate(id, "typeof window.webkit.messageHandlers.missing"), Value("undefined"));
}

// Counts WebKit's navigation decisions as they are asked for, before any handler decides.
struct DecisionCounter {
    DecisionCounter() {
        signal_ = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
        hook_ = g_signal_add_emission_hook(
            signal_, 0,
            [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
                auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
                if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                    auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
                    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
                    static_cast<DecisionCounter*>(data)->urls.emplace_back(
                        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
                }
                return TRUE;
            },
            this, nullptr);
    }
    ~DecisionCounter() { g_signal_remove_emission_hook(signal_, hook_); }
    guint signal_;
    gulong hook_;
    std::vector<std::string> urls;
};

// A scheme of the test's own: a navigation that goes ahead reaches its handler.
struct ProbeScheme {
    static ProbeScheme& instance() {
        static ProbeScheme probe;
        return probe;
    }
    std::vector<std::string> requests;

private:
    ProbeScheme() {
        webkit_web_context_register_uri_scheme(
            webkit_web_context_get_default(), "quillory-probe",
            [](WebKitURISchemeRequest* request, gpointer data) {
                static_cast<ProbeScheme*>(data)->requests.emplace_back(webkit_uri_scheme_request_get_uri(request));
                g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "probe");
                webkit_uri_scheme_request_finish_error(request, error);
            },
            this, nullptr);
    }
};

TEST_F(WebViewPlugin, WithoutForwardingPageNavigationIsLimitedToSafeSchemes) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/*", testing_support::Reply::text(200, "<p>next</p>", "text/html"));
    const std::string next = backend.baseUrl() + "/next";
    ProbeScheme& probe = ProbeScheme::instance();

    // Without network an http address is refused like any other outside scheme.
    const int64_t offline = create(Value::map({{"javaScriptEnabled", true}}));
    loadHtml(offline, "<p>start</p>");
    DecisionCounter decisions;
    auto expectRefused = [&](int64_t id, const std::string& url) {
        SCOPED_TRACE(url);
        const size_t from = received_.size();
        const size_t asked = decisions.urls.size();
        evaluate(id, "location.href = '" + url + "'");
        ASSERT_TRUE(pumpUntil([&] { return decisions.urls.size() > asked; }, kLoadLimit));
        EXPECT_EQ(decisions.urls.back(), url);
        pumpUntilIdle();
        EXPECT_EQ(std::string(webkit_web_view_get_uri(web(id))), "about:blank");
        for (size_t i = from; i < received_.size(); ++i) EXPECT_NE(str(received_[i], "type"), "loadStarted");
    };
    const std::vector<std::string> outside = {"quillory-probe://open", "ftp://example.invalid/"};

    for (const std::string& url : outside) expectRefused(offline, url);
    expectRefused(offline, next);
    EXPECT_TRUE(backend.requests().empty());

    // With network, http goes ahead and the other schemes stay refused.
    const int64_t online = create(Value::map({{"javaScriptEnabled", true}, {"networkEnabled", true}}));
    loadHtml(online, "<p>start</p>");
    for (const std::string& url : outside) expectRefused(online, url);
    const size_t from = received_.size();
    evaluate(online, "location.href = '" + next + "'");
    auto finished = waitFor(ofType(online, "loadFinished"), from);
    ASSERT_TRUE(finished);
    EXPECT_EQ(str(*finished, "url"), next);
    EXPECT_EQ(finished->lookup("httpStatus")->asInt(), 200);
    EXPECT_TRUE(probe.requests.empty());
}

TEST_F(WebViewPlugin, ForwardedNavigationWaitsForTheApplication) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/*", testing_support::Reply::text(200, "<p>next</p>", "text/html"));
    const std::string next = backend.baseUrl() + "/next";
    const int64_t id = create(
        Value::map({{"javaScriptEnabled", true}, {"networkEnabled", true}, {"forwardNavigation", true}}));
    // The view's own load is not put to the application.
    loadHtml(id, "<a id='a' href='" + next + "'>next</a>");
    for (const auto& e : received_) EXPECT_NE(str(e, "type"), "navigationRequest");

    size_t from = received_.size();
    evaluate(id, "document.getElementById('a').click()");
    auto request = waitFor(ofType(id, "navigationRequest"), from);
    ASSERT_TRUE(request);
    EXPECT_EQ(str(*request, "url"), next);
    EXPECT_EQ(str(*request, "navigationType"), "link");
    const int64_t requestId = request->lookup("requestId")->asInt();
    call("decideNavigation", Value::map({{"viewId", id}, {"requestId", requestId}, {"allow", false}}));
    pumpUntilIdle();
    EXPECT_EQ(std::string(webkit_web_view_get_uri(web(id))), "about:blank");
    EXPECT_TRUE(backend.requests().empty());
    // Decided once; a second answer finds nothing.
    EXPECT_EQ(errorCode("decideNavigation", Value::map({{"viewId", id}, {"requestId", requestId}, {"allow", true}})),
              "unknown_request");

    // An allowed navigation goes ahead.
    from = received_.size();
    evaluate(id, "location.href = '" + next + "?again'");
    request = waitFor(ofType(id, "navigationRequest"), from);
    ASSERT_TRUE(request);
    EXPECT_EQ(str(*request, "navigationType"), "other");
    call("decideNavigation",
         Value::map({{"viewId", id}, {"requestId", request->lookup("requestId")->asInt()}, {"allow", true}}));
    auto finished = waitFor(ofType(id, "loadFinished"), from);
    ASSERT_TRUE(finished);
    EXPECT_EQ(str(*finished, "url"), next + "?again");
    ASSERT_EQ(backend.requests().size(), 1u);
}

TEST_F(WebViewPlugin, AnUnansweredNavigationIsDeniedWhenItsTimeRunsOut) {
    const int64_t id = create(
        Value::map({{"javaScriptEnabled", true}, {"forwardNavigation", true}, {"navigationTimeoutMs", 0}}));
    loadHtml(id, "<p>start</p>");
    const size_t from = received_.size();
    evaluate(id, "location.href = 'quillory://never'");
    auto request = waitFor(ofType(id, "navigationRequest"), from);
    ASSERT_TRUE(request);
    const Value args =
        Value::map({{"viewId", id}, {"requestId", request->lookup("requestId")->asInt()}, {"allow", true}});
    ASSERT_TRUE(pumpUntil([&] { return errorCode("decideNavigation", args) == "unknown_request"; }));
    pumpUntilIdle();
    EXPECT_EQ(std::string(webkit_web_view_get_uri(web(id))), "about:blank");
}

TEST_F(WebViewPlugin, WithoutNetworkThePageFetchesNothing) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/*", testing_support::Reply::text(200, "x"));
    const std::string page = "<img src='" + backend.baseUrl() + "/pixel.png'>";

    const int64_t offline = create(Value::map());
    loadHtml(offline, page);
    EXPECT_TRUE(backend.requests().empty());
    // A base address on the server changes nothing.
    loadHtml(offline, page, backend.baseUrl() + "/");
    EXPECT_TRUE(backend.requests().empty());
    const size_t from = received_.size();
    EXPECT_EQ(errorCode("loadUrl", Value::map({{"viewId", offline}, {"url", backend.baseUrl() + "/page"}})), "(none)");
    ASSERT_TRUE(waitFor(ofType(offline, "loadFinished"), from));
    EXPECT_TRUE(backend.requests().empty());

    // The same page with network on does reach the server.
    call("dispose", Value::map({{"viewId", offline}}));
    const int64_t online = create(Value::map({{"networkEnabled", true}}));
    loadHtml(online, page);
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests().front().path, "/pixel.png");
}

TEST_F(WebViewPlugin, ConfigureSetsScrollingForThisAndLaterPagesAndZoomStaysAtOne) {
    const int64_t id = create(Value::map({{"javaScriptEnabled", true}}));
    loadHtml(id, "<div style='height:5000px;width:5000px'>tall</div>");
    const std::string overflow = "getComputedStyle(document.documentElement).overflowY + ' ' + "
                                 "getComputedStyle(document.documentElement).overflowX";
    auto overflowOf = [&] { return std::string(evaluate(id, overflow).asString()); };
    EXPECT_EQ(overflowOf(), "visible visible");
    call("configure", Value::map({{"viewId", id}, {"verticalScrollEnabled", false}, {"horizontalScrollEnabled", false},
                                  {"verticalScrollBarVisible", false}, {"horizontalScrollBarVisible", false}}));
    EXPECT_EQ(overflowOf(), "hidden hidden");
    // A later page keeps the settings, and a changed setting replaces the earlier ones.
    loadHtml(id, "<p>next</p>");
    EXPECT_EQ(overflowOf(), "hidden hidden");
    call("configure", Value::map({{"viewId", id}, {"verticalScrollEnabled", true}, {"horizontalScrollEnabled", false}}));
    EXPECT_EQ(overflowOf(), "auto hidden");  // visible beside hidden computes to auto

    webkit_web_view_set_zoom_level(web(id), 2.0);
    EXPECT_EQ(webkit_web_view_get_zoom_level(web(id)), 1.0);
    EXPECT_EQ(errorCode("configure", Value::map({{"viewId", 999}})), "unknown_view");
}

TEST_F(WebViewPlugin, DisposeRemovesTheWidgetAndForgetsTheView) {
    const int64_t id = create(Value::map());
    GtkWidget* widget = GTK_WIDGET(web(id));
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    EXPECT_EQ(gtk_widget_get_parent(widget), box_);
    call("dispose", Value::map({{"viewId", id}}));
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(fl_view_get_platform_view(view_, id), nullptr);
    EXPECT_EQ(errorCode("loadHtml", Value::map({{"viewId", id}, {"html", "<p/>"}})), "unknown_view");
    // Ids are not reused.
    EXPECT_GT(create(Value::map()), id);
}

TEST_F(WebViewPlugin, RefusesBadArgumentsAndUnsafeAddresses) {
    const int64_t id = create(Value::map());
    const std::vector<std::tuple<const char*, Value, const char*>> cases = {
        {"create", Value::map({{"scriptMessageHandlers", Value::list({"no spaces"})}}), "invalid_arguments"},
        {"create", Value::map({{"javaScriptEnabled", "yes"}}), "invalid_arguments"},
        {"create", Value::map({{"navigationTimeoutMs", -1}}), "invalid_arguments"},
        {"loadHtml", Value::map({{"viewId", id}}), "invalid_arguments"},
        {"loadHtml", Value::map({{"viewId", id}, {"html", "<p/>"}, {"baseUrl", "file:///etc/"}}), "unsupported_scheme"},
        {"loadUrl", Value::map({{"viewId", id}, {"url", "file:///etc/passwd"}}), "unsupported_scheme"},
        {"loadUrl", Value::map({{"viewId", id}, {"url", "javascript:alert(1)"}}), "unsupported_scheme"},
        {"loadUrl", Value::map({{"viewId", "1"}, {"url", "about:blank"}}), "invalid_arguments"},
        {"loadUrl", Value::map({{"viewId", id + 100}, {"url", "about:blank"}}), "unknown_view"},
        {"decideNavigation", Value::map({{"viewId", id}, {"requestId", 5}}), "invalid_arguments"},
    };
    for (const auto& [method, args, code] : cases) EXPECT_EQ(errorCode(method, args), code) << method;
    EXPECT_THROW(call("print", Value()), engine::MissingPluginException);
}

TEST_F(WebViewPlugin, AllowedOriginsKeepLoadsAndFetchesToThoseOriginsAndRedirectsAwayFail) {
    testing_support::FakeBackend pages;
    testing_support::FakeBackend third;
    // The third origin would share its answers: only the filter keeps the page from them.
    third.on("GET", "/*", testing_support::Reply::text(200, "third").withHeader("Access-Control-Allow-Origin", "*"));
    pages.on("GET", "/ok", testing_support::Reply::text(200, "ok"));
    pages.on("GET", "/away", testing_support::Reply::empty(302).withHeader("Location", third.baseUrl() + "/x"));
    const std::string script = "window.results = {};"
                               "function read(name, url) {"
                               "  fetch(url).then(r => r.text()).then(t => { window.results[name] = t; },"
                               "                                     () => { window.results[name] = 'failed'; });"
                               "}"
                               "read('own', '" + pages.baseUrl() + "/ok');"
                               "read('third', '" + third.baseUrl() + "/x');"
                               "read('redirect', '" + pages.baseUrl() + "/away');"
                               // A socket and an image are loads too.
                               "var socket = new WebSocket('ws" + third.baseUrl().substr(4) + "/ws');"
                               "socket.onerror = socket.onclose = () => { window.results.socket = 'failed'; };"
                               "socket.onopen = () => { window.results.socket = 'open'; };"
                               "var image = new Image();"
                               "image.onerror = () => { window.results.image = 'failed'; };"
                               "image.onload = () => { window.results.image = 'loaded'; };"
                               "image.src = '" + third.baseUrl() + "/i.png';";
    pages.on("GET", "/page", testing_support::Reply::text(200, "<script>" + script + "</script>",
                                                          "text/html; charset=utf-8"));

    const int64_t id = create(Value::map({{"javaScriptEnabled", true},
                                          {"networkEnabled", true},
                                          {"allowedOrigins", Value::list({pages.baseUrl(), "https://api.example.test"})}}));
    const size_t from = received_.size();
    call("loadUrl", Value::map({{"viewId", id}, {"url", pages.baseUrl() + "/page"}}));
    ASSERT_TRUE(waitFor(ofType(id, "loadFinished"), from));
    std::string results;
    ASSERT_TRUE(pumpUntil(
        [&] {
            results = str(Value::map({{"r", evaluate(id, "(function (r) { return JSON.stringify("
                                                         "[r.own, r.third, r.redirect, r.socket, r.image]); })(window.results)")}}),
                          "r");
            return results.find("null") == std::string::npos;
        },
        kLoadLimit));
    EXPECT_EQ(results, R"(["ok","failed","failed","failed","failed"])");
    EXPECT_TRUE(third.requests().empty());

    // A page of another origin does not load at all.
    const size_t again = received_.size();
    call("loadUrl", Value::map({{"viewId", id}, {"url", third.baseUrl() + "/x"}}));
    EXPECT_TRUE(waitFor(ofType(id, "loadFailed"), again));
    EXPECT_TRUE(third.requests().empty());

    for (const Value& origins : {Value::list({"ftp://h.test"}), Value::list({"http://h.test/path"}), Value::list()}) {
        EXPECT_EQ(errorCode("create", Value::map({{"networkEnabled", true}, {"allowedOrigins", origins}})),
                  "invalid_arguments");
    }
}

TEST_F(WebViewPlugin, ForwardedConsoleErrorsComeAsEventsWithTheirArgumentsAsText) {
    const int64_t id = create(Value::map({{"javaScriptEnabled", true}, {"forwardConsole", true}}));
    loadHtml(id, "<script>console.log('chatter'); console.error('failed:', 3, {a: [1]}, new Error('boom'));</script>");
    auto event = waitFor(ofType(id, "consoleMessage"));
    ASSERT_TRUE(event);
    EXPECT_EQ(str(*event, "level"), "error");
    EXPECT_EQ(str(*event, "message"), R"(failed: 3 {"a":[1]} Error: boom)");
    size_t consoleEvents = 0;
    for (const auto& e : received_) consoleEvents += str(e, "type") == "consoleMessage";
    EXPECT_EQ(consoleEvents, 1u);

    // Without the option nothing is forwarded.
    const int64_t quiet = create(Value::map({{"javaScriptEnabled", true}}));
    loadHtml(quiet, "<script>console.error('unheard');</script>");
    for (const auto& e : received_) EXPECT_NE(str(e, "message"), "unheard");
}

}  // namespace

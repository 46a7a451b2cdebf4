#include "plugins/web_view/client/web_view.h"

#include "engine/embedding/method_channel.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <vector>

using testing_support::PluginHost;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;
using web_view::MethodChannelWebView;
using web_view::WebViewEvent;

namespace {

constexpr std::chrono::seconds kLoadLimit{60};

TEST(WebViewClient, DrivesTheRealPlugInAndReadsItsEvents) {
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
    PluginHost host;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(host.view()), box);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    host.show();
    MethodChannelWebView client(host.messenger(), host.view());
    std::vector<WebViewEvent> events;
    auto subscription = client.events().listen([&](const WebViewEvent& e) { events.push_back(e); });
    auto waitFor = [&](WebViewEvent::Type type, size_t from) -> std::optional<WebViewEvent> {
        std::optional<WebViewEvent> found;
        pumpUntil(
            [&] {
                for (size_t i = from; i < events.size(); ++i) {
                    if (events[i].type == type) found = events[i];
                }
                return found.has_value();
            },
            kLoadLimit);
        return found;
    };

    const int64_t id = runUntilComplete(client.create({.javaScriptEnabled = true,
                                                      .scriptMessageHandlers = {"probe"},
                                                      .forwardNavigation = true,
                                                      .transparentBackground = true}));
    GtkWidget* widget = client.widget(id);
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(widget));
    gtk_box_pack_start(GTK_BOX(box), widget, TRUE, TRUE, 0);
    runUntilComplete(client.configure(id, {.verticalScrollEnabled = false, .horizontalScrollBarVisible = false}));

    runUntilComplete(client.loadHtml(id, "<p id='p'>hi</p><script>webkit.messageHandlers.probe.postMessage(480.5)"
                                         "</script>"));
    auto finished = waitFor(WebViewEvent::Type::loadFinished, 0);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->viewId, id);
    EXPECT_EQ(finished->url, "about:blank");
    auto message = waitFor(WebViewEvent::Type::scriptMessage, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->name, "probe");
    EXPECT_EQ(message->body, "480.5");
    EXPECT_TRUE(message->bodyIsJson);
    EXPECT_EQ(message->url, "about:blank");

    EXPECT_EQ(runUntilComplete(client.evaluateJavascript(id, "document.getElementById('p').textContent")), "hi");
    EXPECT_EQ(runUntilComplete(client.evaluateJavascript(id, "undefined")), std::nullopt);
    EXPECT_EQ(runUntilComplete(client.evaluateJavascript(id, "getComputedStyle(document.documentElement).overflowY")),
              "hidden");

    // A navigation the page's own script starts waits for the application's answer.
    const size_t from = events.size();
    runUntilComplete(client.loadHtml(id, "<script>setTimeout(function () { location.href = 'https://example.test/'; }, 0)"
                                         "</script>"));
    auto request = waitFor(WebViewEvent::Type::navigationRequest, from);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "https://example.test/");
    EXPECT_FALSE(request->userGesture);
    runUntilComplete(client.decideNavigation(id, request->requestId, false));
    EXPECT_THROW(runUntilComplete(client.decideNavigation(id, request->requestId, false)), engine::PlatformException);

    runUntilComplete(client.dispose(id));
    EXPECT_EQ(client.widget(id), nullptr);
    EXPECT_THROW(runUntilComplete(client.loadHtml(id, "<p>gone</p>")), engine::PlatformException);
}

}  // namespace

// A hostile file document in the real web view: nothing it holds runs or
// fetches, a user's click on a web link leaves through the launcher, a jump
// inside the page scrolls, and any other navigation is refused.
#include "app/screens/assessments/tender/widgets/viewers/html_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/tests/viewer_test_support.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <chrono>

using namespace quillory;
using testing_support::FakeBackend;
using testing_support::pumpUntil;

namespace {

using viewer_testing::RecordingLauncher;

// Loads documents through the real web view plug-in and watches what comes out: requests at a
// local server, navigation events, the page title and the launcher. SetUp hosts the plug-in in a
// window and installs its client and a recording launcher as the shared platform instances. From
// then on every web view event is collected in events. show() waits there for the end of the load
// and returns the WebKit widget, which the tests read or click. This limit caps the waits on the
// web view.
constexpr std::chrono::seconds kLoadLimit{60};

class HtmlFileViewSafety : public ::testing::Test {
protected:
    FakeBackend server;
    std::unique_ptr<testing_support::PluginHost> host;
    std::shared_ptr<web_view::MethodChannelWebView> webView;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::vector<web_view::WebViewEvent> events;
    engine::Subscription listening;
    GtkWidget* box = nullptr;

    void SetUp() override {
        // A skip returns before host is made, and TearDown still runs, so it has to cope with an
        // empty host.
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host = std::make_unique<testing_support::PluginHost>();
        box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(host->view()), box);
        // The native side is registered before the client is made on the same messenger, so the
        // client's calls find a handler.
        host->registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
        gtk_window_resize(host->window(), 800, 600);
        host->show();
        webView = std::make_shared<web_view::MethodChannelWebView>(host->messenger(), host->view());
        // Both instances are shared by the whole process, so they are set before show() makes a
        // view and replaced again in TearDown.
        web_view::WebViewPlatform::setInstance(webView);
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        listening = webView->events().listen([this](const web_view::WebViewEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        // The callback captures this fixture, so it is unsubscribed before anything else is taken
        // down.
        listening = {};
        if (!host) return;
        // The views go while the plug-in can still dispose of their web views.
        gtk_container_foreach(GTK_CONTAINER(box), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
        // Lets the work started by destroying the views finish while the host still exists.
        testing_support::pumpUntilIdle();
        host.reset();
        // Nothing after this test reaches the plug-in or this launcher.
        web_view::WebViewPlatform::setInstance(std::make_shared<viewer_testing::RecordingWebView>());
        url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<RecordingLauncher>());
    }

    // The document shown; its web view once it has loaded.
    WebKitWebView* show(const std::string& document) {
        auto* view = Gtk::manage(new InteractiveHtmlView(engine::Ref(), document));
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view->gobj()), TRUE, TRUE, 0);
        view->show();
        // Any finished load since SetUp satisfies this wait, as events is not cleared. A second
        // show() in one test would return before its own page had loaded.
        const bool loaded = pumpUntil(
            [&] {
                for (const auto& e : events) {
                    if (e.type == web_view::WebViewEvent::Type::loadFinished) return true;
                }
                return false;
            },
            kLoadLimit);
        if (!loaded) return nullptr;
        for (GList* children = gtk_container_get_children(GTK_CONTAINER(view->gobj())), *c = children; c; c = c->next) {
            // The web view is looked for among the direct children of the view's container. If
            // there is none the result is null, which the tests assert on.
            if (WEBKIT_IS_WEB_VIEW(c->data)) {
                auto* web = WEBKIT_WEB_VIEW(c->data);
                g_list_free(children);
                return web;
            }
        }
        return nullptr;
    }
};

TEST_F(HtmlFileViewSafety, NothingInTheDocumentRunsOrFetches) {
    // The addresses lead to a running server that records what it is asked for, so a fetch that
    // gets through is seen and does not just fail unnoticed.
    const std::string base = server.baseUrl();
    // Each fetch has its own path and each script writes its own word into the title, so a failure
    // tells which element got through.
    const std::string document =
        "<!DOCTYPE html><html><head><title>kept</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=" + base + "/refresh\">"
        "<link rel=\"stylesheet\" href=\"" + base + "/sheet.css\">"
        "<script>document.title = 'scripted';</script></head>"
        "<body onload=\"document.title = 'handler'\" style=\"background: url(" + base + "/bg.png)\">"
        // Style is kept, so nothing but the view's own network setting stops these.
        "<style>@import url(\"" + base + "/import.css\"); p { background-image: url(\"" + base + "/style.png\"); }</style>"
        "<div style=\"height: 20px; background-image: url('" + base + "/div.png')\"></div>"
        "<p>Survey</p><img src=\"" + base + "/pixel.png\"><img src=\"x\" onerror=\"document.title = 'onerror'\">"
        "<iframe src=\"" + base + "/frame\"></iframe>"
        "<a id=\"js\" href=\"javascript:document.title = 'link'\">run</a>"
        "<object data=\"" + base + "/object\"></object><embed src=\"" + base + "/embed\">"
        "</body></html>";
    WebKitWebView* web = show(document);
    ASSERT_TRUE(web);
    testing_support::pumpUntilIdle();
    const char* title = webkit_web_view_get_title(web);
    // Not even the document's own title "kept" is expected to remain. A word such as "handler"
    // here would name the script that ran.
    EXPECT_EQ(std::string(title ? title : ""), "");
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
    // The only navigation was the page itself.
    for (const auto& e : events) {
        // rfind with position 0 tests for a prefix. A refresh that still worked would show up here
        // as a request for the server's /refresh path.
        if (e.type == web_view::WebViewEvent::Type::navigationRequest) EXPECT_EQ(e.url.rfind("about:blank", 0), 0u) << e.url;
    }
    EXPECT_TRUE(launcher->launched.empty());
}

TEST_F(HtmlFileViewSafety, OnlyAUsersWebLinkLeavesAndJumpsScroll) {
    // With no margin and three blocks of 100 pixels, the links cover y 0 to 100, 100 to 200 and
    // 200 to 300, so clicks at 50, 150 and 250 hit their middles. The tall block puts the jump's
    // target below the visible part of the window.
    WebKitWebView* web = show(
        "<!DOCTYPE html><html><body style=\"margin:0\">"
        "<a href=\"https://example.test/quote\" style=\"display:block;height:100px\">quote</a>"
        "<a href=\"#end\" style=\"display:block;height:100px\">down</a>"
        "<a href=\"mailto:ann@example.org\" style=\"display:block;height:100px\">mail</a>"
        "<div style=\"height:3000px\"></div><p id=\"end\">end</p></body></html>");
    ASSERT_TRUE(web);
    Gtk::Window* window = Glib::wrap(host->window());
    testing_support::InputDriver input(*window);
    Gtk::Widget* widget = Glib::wrap(GTK_WIDGET(web));

    // Waits until the page has asked to go to exactly this address.
    auto asked = [&](const std::string& url) {
        return pumpUntil(
            [&] {
                for (const auto& e : events) {
                    if (e.type == web_view::WebViewEvent::Type::navigationRequest && e.url == url) return true;
                }
                return false;
            },
            kLoadLimit);
    };

    // A mail link is no web link: refused, and nothing opens.
    input.click(input.at(*widget, 40, 250));
    // Proves that the click hit the link. Without it, the empty launcher below could just mean
    // that the click missed.
    ASSERT_TRUE(asked("mailto:ann@example.org"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(launcher->launched.empty());
    EXPECT_EQ(std::string(webkit_web_view_get_uri(web)).rfind("about:blank", 0), 0u);

    input.click(input.at(*widget, 40, 50));
    ASSERT_TRUE(pumpUntil([&] { return !launcher->launched.empty(); }, kLoadLimit));
    testing_support::pumpUntilIdle();
    // Comparing the whole list also rules out a second launch of the same link.
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://example.test/quote"});
    EXPECT_EQ(std::string(webkit_web_view_get_uri(web)).rfind("about:blank", 0), 0u);

    // The jump comes last because it scrolls the page, and the links would no longer lie at the
    // positions used above.
    input.click(input.at(*widget, 40, 150));
    EXPECT_TRUE(pumpUntil([&] { return std::string(webkit_web_view_get_uri(web)).find("#end") != std::string::npos; },
                          kLoadLimit));
    // The jump stays inside the page, so the count is still the one launch of the web link.
    EXPECT_EQ(launcher->launched.size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace

// The embedded summary view through the web view client on the real plug-in.
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/widgets/html/summary_html.h"
#include "vondi_common/widgets/html/summary_html_body.h"
#include "vondi_common/widgets/html/tests/summary_test_support.h"

#include <string>
#include <vector>

namespace {

using summary_testing::LogCapture;
using summary_testing::SummaryWebViewTest;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;
using Type = web_view::WebViewEvent::Type;
using vondi::EngineRenderedSummary;
using vondi::SummaryHtmlBody;

class SummaryHtmlBodyTest : public SummaryWebViewTest {
protected:
    void SetUp() override {
        SummaryWebViewTest::SetUp();
        if (IsSkipped()) return;
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
    }
    void TearDown() override {
        if (body_) gtk_widget_destroy(GTK_WIDGET(body_->gobj()));
        body_ = nullptr;
        testing_support::pumpUntilIdle();
        scope_.reset();
        SummaryWebViewTest::TearDown();
    }

    // Shows a body and waits for its page to load.
    EngineRenderedSummary& show(const std::string& html, bool scrollable,
                                vondi::SummaryAppLinkCallback onAppLink = nullptr) {
        body_ = Gtk::manage(new SummaryHtmlBody(scope_->ref(), html, scrollable, std::move(onAppLink)));
        gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(body_->gobj()), TRUE, TRUE, 0);
        body_->show();
        EXPECT_TRUE(pumpUntil([&] { return body_->host() && body_->host()->viewId(); }));
        id_ = *body_->host()->viewId();
        EXPECT_TRUE(waitFor(is(id_, Type::loadFinished)));
        return *body_->host();
    }

    // Posts value as the page would and waits until the host has read it.
    void post(const std::string& handler, const std::string& value) {
        eval(id_, "window.webkit.messageHandlers." + handler + ".postMessage(" + value + "); 1");
        eval(id_, "1");
        testing_support::pumpUntilIdle();
    }

    int requestedHeight() {
        int w = 0, h = 0;
        gtk_widget_get_size_request(GTK_WIDGET(body_->host()->gobj()), &w, &h);
        return h;
    }

    std::string overflowY() { return eval(id_, "getComputedStyle(document.documentElement).overflowY"); }

    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    SummaryHtmlBody* body_ = nullptr;
    int64_t id_ = 0;
};

TEST_F(SummaryHtmlBodyTest, AutoHeightFollowsTheReportsWithinItsBounds) {
    // An empty fragment never reports: the box keeps its first height.
    EngineRenderedSummary& host = show("", false);
    EXPECT_EQ(host.contentHeight(), 220);
    EXPECT_EQ(requestedHeight(), 220);
    EXPECT_EQ(overflowY(), "hidden");
    EXPECT_NE(body_->page().find("summaryContentHeight"), std::string::npos);
    EXPECT_EQ(body_->page().find("#__summary_root{padding"), std::string::npos);
    EXPECT_EQ(eval(id_, "typeof window.webkit.messageHandlers.detailsAppLink"), "undefined");

    const struct {
        const char* report;
        double height;
        bool overflow;
        const char* overflowY;
    } steps[] = {
        {"480", 480, false, "hidden"},   {"480.5", 480, false, "hidden"}, {"482", 482, false, "hidden"},
        {"25000", 20000, true, "auto"}, {"19000", 19000, false, "hidden"}, {"0", 19000, false, "hidden"},
        {"-5", 19000, false, "hidden"}, {"'text'", 19000, false, "hidden"}, {"[700]", 19000, false, "hidden"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.report);
        post(vondi::kSummaryContentHeightHandler, step.report);
        EXPECT_EQ(host.contentHeight(), step.height);
        EXPECT_EQ(host.overflowing(), step.overflow);
        EXPECT_EQ(requestedHeight(), static_cast<int>(step.height));
        EXPECT_TRUE(pumpUntil([&] { return overflowY() == step.overflowY; })) << overflowY();
    }
}

TEST_F(SummaryHtmlBodyTest, ScrollingModeHasNoMeasuringAndPadsTheRoot) {
    EngineRenderedSummary& host = show("<p>scrolls</p>", true);
    EXPECT_EQ(body_->page().find("summaryContentHeight"), std::string::npos);
    EXPECT_NE(body_->page().find("#__summary_root{padding:12px;}"), std::string::npos);
    EXPECT_EQ(eval(id_, "typeof (window.webkit && window.webkit.messageHandlers &&"
                        " window.webkit.messageHandlers.summaryContentHeight)"),
              "undefined");
    EXPECT_EQ(requestedHeight(), -1);
    EXPECT_EQ(host.contentHeight(), 220);
    EXPECT_EQ(eval(id_, "getComputedStyle(document.documentElement).overflowY"), "visible");
}

TEST_F(SummaryHtmlBodyTest, InAppLinksReachTheHostOnlyWhenItTakesThem) {
    std::vector<std::string> links;
    show("<p style='font-size:40px'><a id='c' href='citation:c1'>cite</a></p>", false,
         [&](const std::string& href) { links.push_back(href); });
    clickElement(id_, "#c");
    EXPECT_TRUE(pumpUntil([&] { return !links.empty(); }));
    EXPECT_EQ(links, std::vector<std::string>{"citation:c1"});
    // A text that is empty, or not a text, is no link.
    post(vondi::kDetailsAppLinkHandler, "''");
    post(vondi::kDetailsAppLinkHandler, "5");
    EXPECT_EQ(links.size(), 1u);
}

TEST_F(SummaryHtmlBodyTest, WithoutAHostForLinksACitationClickIsCancelledByThePolicy) {
    show("<p style='font-size:40px'><a id='c' href='citation:c1'>cite</a></p>", false);
    EXPECT_EQ(body_->page().find("appLinkSchemes"), std::string::npos);
    EXPECT_EQ(eval(id_, "typeof window.webkit.messageHandlers.detailsAppLink"), "undefined");
    const size_t from = events_.size();
    clickElement(id_, "#c");
    ASSERT_TRUE(waitFor(is(id_, Type::navigationRequest), from));
    eval(id_, "1");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(eval(id_, "location.href"), "about:blank");
    EXPECT_TRUE(launcher_->launched.empty());
}

TEST_F(SummaryHtmlBodyTest, WebLinksOpenOutsideOnlyFromTheUsersClick) {
    show("<p style='font-size:40px'><a id='w' href='https://example.test/a'>web</a> "
         "<a id='f' href='ftp://example.test/f'>ftp</a></p>",
         false);
    clickElement(id_, "#w");
    EXPECT_TRUE(pumpUntil([&] { return !launcher_->launched.empty(); }));
    // WebKit does not follow ftp at all; either way nothing opens and the page stays.
    clickElement(id_, "#f");
    eval(id_, "1");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->launched, std::vector<std::string>{"https://example.test/a"});
    EXPECT_EQ(eval(id_, "location.href"), "about:blank");

    // The page's own script, without a click, opens nothing.
    const size_t from = events_.size();
    runUntilComplete(client_->loadHtml(
        id_, "<script>setTimeout(function () { location.href = 'https://example.test/b'; }, 0)</script>"));
    auto request = waitFor(is(id_, Type::navigationRequest), from);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "https://example.test/b");
    EXPECT_FALSE(request->userGesture);
    eval(id_, "1");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->launched.size(), 1u);
    EXPECT_EQ(eval(id_, "location.href"), "about:blank");
}

TEST_F(SummaryHtmlBodyTest, HandlerCallsFromAnotherAddressAreRefusedWithAWarning) {
    LogCapture logs;
    EngineRenderedSummary& host = show("", false, [](const std::string&) { ADD_FAILURE() << "link from the web"; });
    const size_t from = events_.size();
    runUntilComplete(client_->loadHtml(id_, "<p>elsewhere</p>", std::string("http://example.test/")));
    ASSERT_TRUE(waitFor(is(id_, Type::loadFinished), from));
    post(vondi::kSummaryContentHeightHandler, "480");
    post(vondi::kDetailsAppLinkHandler, "'citation:c1'");
    EXPECT_EQ(host.contentHeight(), 220);
    EXPECT_TRUE(logs.has("Ignoring summary height from non-document URL http://example.test/"));
    EXPECT_TRUE(logs.has("Ignoring in-app link from non-document URL http://example.test/"));
}

TEST_F(SummaryHtmlBodyTest, ANewPageLoadsIntoTheLiveViewAndKeepsTheHeightUntilItReports) {
    EngineRenderedSummary& host = show("<div style='height:300px'>first</div>", false);
    EXPECT_TRUE(pumpUntil([&] { return host.contentHeight() == 300; }));
    const size_t from = events_.size();
    body_->update("", false);
    ASSERT_TRUE(waitFor(is(id_, Type::loadFinished), from));
    EXPECT_EQ(*host.viewId(), id_);
    EXPECT_EQ(eval(id_, "document.getElementById('__summary_root').innerHTML"), "");
    EXPECT_EQ(host.contentHeight(), 300);
    body_->update("<div style='height:150px'>second</div>", false);
    EXPECT_TRUE(pumpUntil([&] { return host.contentHeight() == 150; }));
}

TEST_F(SummaryHtmlBodyTest, AHostGoneBeforeItsViewIsMadeHandsTheViewBackOnceItIs) {
    body_ = Gtk::manage(new SummaryHtmlBody(scope_->ref(), "<p>x</p>", false));
    gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(body_->gobj()), TRUE, TRUE, 0);
    body_->show();
    ASSERT_TRUE(body_->host());
    gtk_widget_destroy(GTK_WIDGET(body_->gobj()));
    body_ = nullptr;
    // The plug-in numbers its views in order: the abandoned one came just before.
    const int64_t next = runUntilComplete(client_->create({}));
    EXPECT_TRUE(pumpUntil([&] { return client_->widget(next - 1) == nullptr; }));
    runUntilComplete(client_->dispose(next));
}

// Stands in for the plug-in where a real page cannot be made to fail.
class FailingLoad : public summary_testing::NoWebView {
public:
    engine::Future<int64_t> create(web_view::WebViewCreateOptions) override { co_return 7; }
    engine::Future<void> configure(int64_t, web_view::WebViewSettings) override { co_return; }
    engine::Future<void> loadHtml(int64_t id, std::string, std::optional<std::string>) override {
        web_view::WebViewEvent failed;
        failed.type = Type::loadFailed;
        failed.viewId = id;
        failed.message = "Load request cancelled";
        controller_.add(failed);
        co_return;
    }
    engine::Stream<web_view::WebViewEvent> events() override { return controller_.stream(); }

private:
    engine::StreamController<web_view::WebViewEvent> controller_;
};

TEST_F(SummaryHtmlBodyTest, ALoadErrorIsLoggedAndTheViewStays) {
    LogCapture logs;
    web_view::WebViewPlatform::setInstance(std::make_shared<FailingLoad>());
    body_ = Gtk::manage(new SummaryHtmlBody(scope_->ref(), "<p>x</p>", false));
    gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(body_->gobj()), TRUE, TRUE, 0);
    body_->show();
    EXPECT_TRUE(pumpUntil([&] { return logs.has("Summary webview failed to load: Load request cancelled"); }));
    EXPECT_TRUE(body_->host()->get_visible());
    EXPECT_EQ(body_->host()->contentHeight(), 220);
}

}  // namespace

// How both viewer views host their page, on a web view platform without
// WebKit: the awaited address, the web view's options, the navigation kept on
// the page's origin, load failures and the page's console errors.
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "app/widgets/viewer_host/viewer_credential.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/jwt_text.h"
#include "testing/widgets.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using viewer_testing::FakeWebView;
using Type = web_view::WebViewEvent::Type;

constexpr const char* kPage = "http://127.0.0.1:47821/index.html";

// One kind of viewer view, with its own texts.
struct ViewKind {
    const char* name;
    const char* handler;
    const char* unavailable;
    const char* loadFailed;
    std::string logName;
};

const ViewKind kTwin{"twin", "twinViewerEvent", "The 3D model could not be shown on this device.",
                     "The 3D model viewer could not load.", "TwinModelView"};
const ViewKind kCad{"cad", "cadViewerEvent", "The interactive viewer could not start on this device.",
                    "The interactive viewer could not load.", "CadDrawingView"};

class ViewerHostingTest : public ::testing::TestWithParam<ViewKind> {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        web_ = std::make_shared<FakeWebView>();
        web_view::WebViewPlatform::setInstance(web_);
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(500, 400);
    }
    void TearDown() override {
        window_.reset();
        pumpUntilIdle();
        scope_.reset();
        web_view::WebViewPlatform::setInstance(std::make_shared<FakeWebView>());
    }

    // The view of this test's kind, shown, at the address address gives.
    quillory::ViewerPageView& show(engine::Future<std::string> address,
                                   const std::string& authorization = viewer_testing::kAuthorization) {
        if (GetParam().name == std::string("twin")) {
            quillory::TwinModelInputs in{.manifestUrl = "http://api.test/manifest", .authorization = authorization};
            in.onError = [this](const std::string& message, bool nothingBuilt) {
                errors_.push_back(message + (nothingBuilt ? " (nothing built)" : ""));
            };
            view_ = Gtk::manage(new quillory::TwinModelView(scope_->ref(), std::move(address), std::move(in)));
        } else {
            quillory::CadDrawingInputs in{.drawing = vondi::Json::object({{"authorization", authorization}})};
            in.onError = [this](const std::string& message) { errors_.push_back(message); };
            in.onSheetChanged = [this](int64_t sheet) { errors_.push_back("sheet " + std::to_string(sheet)); };
            view_ = Gtk::manage(new quillory::CadDrawingView(scope_->ref(), std::move(address), std::move(in)));
        }
        window_->add(*view_);
        window_->show_all();
        pumpUntilIdle();
        return *view_;
    }
    int64_t loaded() {
        EXPECT_TRUE(pumpUntil([&] { return view_->webViewId().has_value() && !web_->loaded.empty(); }));
        return *view_->webViewId();
    }

    std::shared_ptr<FakeWebView> web_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    quillory::ViewerPageView* view_ = nullptr;
    std::vector<std::string> errors_;
    viewer_testing::ViewerLog log_;
};

TEST_P(ViewerHostingTest, ASpinnerWhileTheAddressIsPendingThenTheWebViewAsTheHostNeedsIt) {
    engine::Completer<std::string> address;
    show(address.future());
    EXPECT_NE(testing_support::findByName(*view_, "viewer_page_spinner"), nullptr);
    EXPECT_TRUE(web_->created.empty());

    address.complete(kPage);
    const int64_t id = loaded();
    EXPECT_EQ(testing_support::findByName(*view_, "viewer_page_spinner"), nullptr);
    ASSERT_EQ(web_->created.size(), 1u);
    const auto& options = web_->created[0];
    EXPECT_TRUE(options.javaScriptEnabled);
    EXPECT_TRUE(options.networkEnabled);
    EXPECT_EQ(options.scriptMessageHandlers, std::vector<std::string>{GetParam().handler});
    EXPECT_TRUE(options.forwardNavigation);
    EXPECT_FALSE(options.transparentBackground);
    EXPECT_TRUE(options.forwardConsole);
    EXPECT_TRUE(options.allowedOrigins.empty());
    EXPECT_EQ(web_->configured, std::vector<int64_t>{id});
    EXPECT_EQ(web_->loaded, (std::vector<std::pair<int64_t, std::string>>{{id, kPage}}));
}

TEST_P(ViewerHostingTest, AViewGoneWhileItsAddressIsPendingMakesNoWebView) {
    engine::Completer<std::string> address;
    show(address.future());
    gtk_widget_destroy(GTK_WIDGET(std::exchange(view_, nullptr)->gobj()));
    pumpUntilIdle();
    address.complete(kPage);
    pumpUntilIdle();
    EXPECT_TRUE(web_->created.empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_P(ViewerHostingTest, AFailedAddressShowsTheFixedTextAndLogsItAndCallsNoCallback) {
    show(engine::makeErrorFuture<std::string>(vondi::StateError("no free loopback port for assets/x (tried 1)")));
    auto* text = dynamic_cast<Gtk::Label*>(testing_support::findByName(*view_, "viewer_page_unavailable"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), GetParam().unavailable);
    EXPECT_EQ(text->get_margin_start(), 24);
    EXPECT_EQ(text->get_margin_top(), 24);
    EXPECT_EQ(testing_support::findByName(*view_, "viewer_page_spinner"), nullptr);
    EXPECT_EQ(log_.messages(),
              std::vector<std::string>{GetParam().logName + ": no free loopback port for assets/x (tried 1)"});
    EXPECT_TRUE(web_->created.empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_P(ViewerHostingTest, NavigationStaysOnThePagesOrigin) {
    show(engine::makeReadyFuture(std::string(kPage)));
    const int64_t id = loaded();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:47821/index.html", true},
        {"http://127.0.0.1:47821/other.html#x", true},
        {"HTTP://127.0.0.1:47821/", true},
        {"http://127.0.0.1:47822/", false},
        {"https://127.0.0.1:47821/", false},
        {"http://localhost:47821/", false},
        {"http://127.0.0.1/", false},
        {"about:blank", false},
        {"javascript:alert(1)", false},
    };
    int64_t request = 1;
    for (const auto& [url, allowed] : cases) {
        web_->send({.type = Type::navigationRequest, .viewId = id, .url = url, .requestId = request});
        pumpUntilIdle();
        ASSERT_EQ(web_->decisions.count(request), 1u) << url;
        EXPECT_EQ(web_->decisions[request], allowed) << url;
        ++request;
    }
    // Default ports are filled in on both sides.
    EXPECT_TRUE(quillory::ViewerPageView::staysOnPage("http://h.test:80/a", "http://h.test/index.html"));
}

TEST_P(ViewerHostingTest, ALoadFailureIsLoggedAndReportedAndConsoleErrorsAreWarnings) {
    show(engine::makeReadyFuture(std::string(kPage)));
    const int64_t id = loaded();
    web_->send({.type = Type::loadFailed, .viewId = id, .url = kPage, .message = "Could not connect"});
    web_->send({.type = Type::consoleMessage, .viewId = id, .message = "fetch failed for Bearer tok-3f9a",
                .level = "error"});
    web_->send({.type = Type::consoleMessage, .viewId = id, .message = "just chatter", .level = "log"});
    // Another view's message is not this one's.
    web_->send({.type = Type::consoleMessage, .viewId = id + 1, .message = "elsewhere", .level = "error"});
    pumpUntilIdle();
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{GetParam().logName + ": page failed to load: Could not connect",
                                                         GetParam().logName + ": fetch failed for [redacted]"}));
    EXPECT_EQ(errors_, std::vector<std::string>{GetParam().loadFailed});
    EXPECT_FALSE(log_.mentions(viewer_testing::kToken));
}

// A renewal gives the view a new token while the page opened with the old one
// still runs and may print it: console lines carry neither.
TEST_P(ViewerHostingTest, ConsoleLinesCarryNoTokenThePageWasEverGiven) {
    show(engine::makeReadyFuture(std::string(kPage)), "Bearer tok-old-71c2");
    const int64_t id = loaded();
    if (auto* twin = dynamic_cast<quillory::TwinModelView*>(view_)) {
        twin->update({.manifestUrl = "http://api.test/manifest", .authorization = "Bearer tok-new-9d04"});
    } else {
        dynamic_cast<quillory::CadDrawingView&>(*view_).update(
            {.drawing = vondi::Json::object({{"authorization", "Bearer tok-new-9d04"}})});
    }
    pumpUntilIdle();
    web_->send({.type = Type::consoleMessage, .viewId = id, .message = "retry with tok-old-71c2 failed", .level = "error"});
    web_->send({.type = Type::consoleMessage, .viewId = id, .message = "now Bearer tok-new-9d04", .level = "error"});
    web_->send({.type = Type::loadFailed, .viewId = id, .url = kPage, .message = "401 for tok-old-71c2"});
    pumpUntilIdle();
    EXPECT_FALSE(log_.mentions("tok-old-71c2"));
    EXPECT_FALSE(log_.mentions("tok-new-9d04"));
    EXPECT_TRUE(log_.mentions(GetParam().logName + ": retry with [redacted] failed"));
}

TEST_P(ViewerHostingTest, TheCredentialScopesTheWebViewToThePageAndTheRestOrigins) {
    engine::ScopedVirtualClock clock;
    const std::string token = testing_support::unsignedJwt(
        vondi::Json::object({{"sub", "u"}, {"exp", (clock->wallNowMicros() / 1000000) + 3600}}));
    auto credential = std::make_shared<quillory::ViewerCredential>(
        [token]() -> engine::Future<std::optional<std::string>> { co_return token; }, "https://api.example.test");
    engine::Completer<std::string> address;
    show(address.future(), "");
    std::vector<std::string> handed;
    testing_support::runUntilComplete(
        credential->attach(*view_, [&](const std::string& value) { handed.push_back(value); }));
    address.complete(kPage);
    loaded();
    EXPECT_EQ(web_->created.at(0).allowedOrigins,
              (std::vector<std::string>{"http://127.0.0.1:47821", "https://api.example.test:443"}));
    EXPECT_EQ(handed, std::vector<std::string>{"Bearer " + token});
    EXPECT_FALSE(log_.mentions(token));
}

INSTANTIATE_TEST_SUITE_P(BothViews, ViewerHostingTest, ::testing::Values(kTwin, kCad),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

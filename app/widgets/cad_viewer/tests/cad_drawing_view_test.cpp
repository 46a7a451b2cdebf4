// The CAD drawing view's page hosting and frame gate, on a web view platform without WebKit.
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::CadDrawingInputs;
using quillory::CadDrawingView;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::Json;
using viewer_testing::FakeWebView;

constexpr const char* kPage = "http://127.0.0.1:47821/index.html";

class CadDrawingViewTest : public ::testing::Test {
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

    CadDrawingInputs inputs(int64_t sheet = 1) {
        return {.drawing = Json::object({{"name", "Plan"}, {"authorization", viewer_testing::kAuthorization}}),
                .sheet = sheet,
                .onSheetChanged = [this](int64_t s) { heard_.push_back(s); },
                .onError = [this](const std::string& m) { errors_.push_back(m); }};
    }

    // A view in the shown window, its web view made and its page loaded.
    CadDrawingView& show() {
        view_ = Gtk::manage(new CadDrawingView(scope_->ref(), engine::makeReadyFuture(std::string(kPage)), inputs()));
        window_->add(*view_);
        window_->show_all();
        testing_support::InputDriver driver(*window_);
        EXPECT_TRUE(pumpUntil([&] { return view_->webViewId().has_value() && !web_->loaded.empty(); }));
        id_ = *view_->webViewId();
        web_->finishLoading(id_);
        pumpUntilIdle();
        return *view_;
    }

    std::shared_ptr<FakeWebView> web_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    CadDrawingView* view_ = nullptr;
    int64_t id_ = 0;
    std::vector<int64_t> heard_;
    std::vector<std::string> errors_;
};

TEST_F(CadDrawingViewTest, LoadsItsPageWithItsHandlerAndOpensOnceLoaded) {
    show();
    ASSERT_EQ(web_->created.size(), 1u);
    EXPECT_TRUE(web_->created[0].javaScriptEnabled);
    EXPECT_EQ(web_->created[0].scriptMessageHandlers, std::vector<std::string>{"cadViewerEvent"});
    EXPECT_EQ(web_->loaded, (std::vector<std::pair<int64_t, std::string>>{{id_, kPage}}));
    EXPECT_EQ(web_->scripts[id_],
              (std::vector<std::string>{"window.cadViewer.open(" + inputs().drawing.dump() + ")",
                                        "window.cadViewer.clearLocator?.()"}));
    // A failing page is reported through the host's handler.
    web_->failWith = "boom";
    view_->update(inputs(2));
    pumpUntilIdle();
    EXPECT_EQ(web_->scripts[id_].back(), "window.cadViewer.setSheet(2)");
    EXPECT_EQ(errors_, std::vector<std::string>{"The drawing could not be opened."});
}

TEST_F(CadDrawingViewTest, NothingMoreIsSentOnceTheViewIsGone) {
    web_->hold = true;
    show();
    ASSERT_EQ(web_->scripts[id_].size(), 1u);
    window_->remove();
    view_ = nullptr;
    pumpUntilIdle();
    web_->held.at(0).complete(std::nullopt);
    pumpUntilIdle();
    // The anchor would have been focused next.
    EXPECT_EQ(web_->scripts[id_].size(), 1u);
    EXPECT_EQ(web_->disposed, std::vector<int64_t>{id_});
}

TEST_F(CadDrawingViewTest, ASheetMessageIsReadAsData) {
    show();
    const struct {
        std::string body;
        bool isJson;
        std::optional<int64_t> heard;
    } cases[] = {
        {R"({"type":"cad-viewer-sheet","page":2.7})", true, 2},
        {R"({"type":"cad-viewer-sheet","page":2})", true, std::nullopt},  // the same sheet again
        {R"({"type":"cad-viewer-sheet","page":5})", true, 5},
        {R"({"type":"cad-viewer-sheet"})", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":"3"})", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":1e300})", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":18446744073709551615})", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":-0.5})", true, 0},
        {R"({"type":"cad-viewer-layer","page":7})", true, std::nullopt},
        {R"({"type":7,"page":7})", true, std::nullopt},
        {R"([{"type":"cad-viewer-sheet","page":7}])", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":7)", true, std::nullopt},
        {R"({"type":"cad-viewer-sheet","page":7})", false, std::nullopt},
    };
    for (const auto& c : cases) {
        heard_.clear();
        web_->post(id_, "cadViewerEvent", c.body, c.isJson);
        pumpUntilIdle();
        EXPECT_EQ(heard_, c.heard ? std::vector<int64_t>{*c.heard} : std::vector<int64_t>{}) << c.body;
    }
    // Another handler's message, or another view's, is not this page's.
    web_->post(id_, "twinViewerEvent", R"({"type":"cad-viewer-sheet","page":8})");
    web_->post(id_ + 1, "cadViewerEvent", R"({"type":"cad-viewer-sheet","page":8})");
    pumpUntilIdle();
    EXPECT_EQ(view_->bridge().knownSheet(), 0);
}

TEST_F(CadDrawingViewTest, ThePageSitsInTheGatesSurfaceAPopupTurnsPointerInputOffAndDisposingLetsTheFrameGo) {
    show();
    auto controller = view_->gate().controller();
    EXPECT_EQ(view_->surface().controller(), controller);
    GtkWidget* web = web_->widget(id_);
    EXPECT_TRUE(gtk_widget_is_ancestor(web, GTK_WIDGET(view_->surface().gobj())));
    EXPECT_TRUE(controller->acceptsPointer());

    testing_support::DisplayFocusChangesIgnored focus;
    Gtk::Menu menu;
    auto* item = Gtk::manage(new Gtk::MenuItem("Over the drawing"));
    menu.append(*item);
    menu.show_all();
    menu.attach_to_widget(*window_);
    // The menu's corner on the frame's first sample point, just inside its top-left corner.
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(view_->surface().gobj()), GTK_WIDGET(window_->gobj()), 0,
                                                 0, &x, &y));
    menu.popup_at_rect(window_->get_window(), Gdk::Rectangle(x, y, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                       Gdk::GRAVITY_NORTH_WEST, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return menu.get_mapped(); }));
    const size_t checks = view_->surface().checksRun();
    window_->queue_draw();
    EXPECT_TRUE(pumpUntil([&] { return view_->surface().checksRun() > checks && !controller->acceptsPointer(); }));
    menu.popdown();
    pumpUntil([&] { return !menu.get_mapped(); });

    controller->bindFrame(web);
    window_->remove();
    view_ = nullptr;
    pumpUntilIdle();
    EXPECT_EQ(controller->boundFrame(), nullptr);
    EXPECT_EQ(web_->disposed, std::vector<int64_t>{id_});
    EXPECT_EQ(gtk_widget_get_parent(web), nullptr);
}

}  // namespace

// Both viewer views on the real web view plug-in, driving a tiny page of our
// own whose viewer objects record every call.
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/twin_viewer/tests/recording_viewer_page.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "vondi_common/widgets/html/tests/summary_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using summary_testing::SummaryWebViewTest;
using testing_support::pumpUntil;
using vondi::Json;
using Type = web_view::WebViewEvent::Type;

using viewer_testing::kRecordingPage;

class ViewerPageTest : public SummaryWebViewTest {
protected:
    void SetUp() override {
        SummaryWebViewTest::SetUp();
        if (IsSkipped()) return;
        backend_.on("GET", "/viewer/index.html",
                    testing_support::Reply::text(200, kRecordingPage, "text/html; charset=utf-8"));
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
    }
    void TearDown() override {
        if (view_) gtk_widget_destroy(GTK_WIDGET(view_->gobj()));
        view_ = nullptr;
        testing_support::pumpUntilIdle();
        scope_.reset();
        SummaryWebViewTest::TearDown();
    }

    std::string pageUrl() const { return backend_.baseUrl() + "/viewer/index.html"; }

    // Shows view and waits until its page holds count calls; gives the page's web view id.
    int64_t show(quillory::ViewerPageView* view) {
        view_ = view;
        gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view_->gobj()), TRUE, TRUE, 0);
        view_->show();
        EXPECT_TRUE(pumpUntil([&] { return view_->webViewId().has_value(); }));
        const int64_t id = *view_->webViewId();
        EXPECT_TRUE(waitFor(is(id, Type::loadFinished)));
        return id;
    }

    // The page's calls so far, once there are at least count.
    Json calls(int64_t id, size_t count) {
        Json all;
        pumpUntil(
            [&] {
                all = Json::parse(eval(id, "JSON.stringify(window.calls)"));
                return all.size() >= count;
            },
            summary_testing::kLoadLimit);
        return all;
    }

    testing_support::FakeBackend backend_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    quillory::ViewerPageView* view_ = nullptr;
};

TEST_F(ViewerPageTest, TheCadPageIsOpenedAfterLoadAndFollowsTheSheet) {
    std::vector<int64_t> heard;
    const Json drawing = Json::object({{"name", "Plan"}, {"initialSheet", 2}, {"authorization", "Bearer t"}});
    quillory::CadDrawingInputs in{.drawing = drawing,
                                  .sheet = 2,
                                  .onSheetChanged = [&](int64_t sheet) { heard.push_back(sheet); }};
    auto* view = Gtk::manage(new quillory::CadDrawingView(scope_->ref(), engine::makeReadyFuture(pageUrl()), in));
    const int64_t id = show(view);
    EXPECT_EQ(calls(id, 2).dump(),
              R"([["open",{"name":"Plan","initialSheet":2,"authorization":"Bearer t"}],["clearLocator"]])");

    eval(id, "window.webkit.messageHandlers.cadViewerEvent.postMessage({type: 'cad-viewer-sheet', page: 3.9}); 1");
    EXPECT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<int64_t>{3});
    in.sheet = 1;
    view->update(in);
    EXPECT_EQ(calls(id, 3).at(2).dump(), R"(["setSheet",1])");
}

TEST_F(ViewerPageTest, TheModelPageIsOpenedAfterLoadAndTheCallsReadBackInOrder) {
    quillory::TwinModelInputs in{.modelUrl = backend_.baseUrl() + "/go-api/assessments/a1/twin",
                                 .manifestUrl = backend_.baseUrl() + "/go-api/assessments/a1/twin/manifest",
                                 .authorization = "Bearer t",
                                 .selectedGuid = "g1"};
    auto* view = Gtk::manage(new quillory::TwinModelView(scope_->ref(), engine::makeReadyFuture(pageUrl()), in));
    const int64_t id = show(view);
    const Json opened = calls(id, 1);
    EXPECT_EQ(opened.at(0).dump(), R"(["open",)" + quillory::TwinViewerBridge::config(in).dump() + "]");
    EXPECT_EQ(eval(id, "typeof window.webkit.messageHandlers.twinViewerEvent"), "object");

    in.reloadToken = 1;
    in.mode = quillory::TwinViewMode::plan;
    in.selectedGuid.reset();
    in.selectedLineItemId = "li1";
    view->update(in);
    EXPECT_EQ(calls(id, 4).dump(),
              "[" + opened.at(0).dump() + R"(,["reload"],["setMode","2d"],["selectByLineItem","li1"]])");
}

TEST_F(ViewerPageTest, TheModelPagesMessagesReachTheCallbacksInOrder) {
    std::vector<std::string> heard;
    quillory::TwinModelInputs in{
        .modelUrl = backend_.baseUrl() + "/go-api/assessments/a1/twin",
        .authorization = "Bearer t",
        .onError = [&](const std::string& m, bool nothingBuilt) {
            heard.push_back("error " + m + (nothingBuilt ? " (nothing built)" : ""));
        },
        .onSelection = [&](const std::optional<quillory::TwinElementSelection>& s) {
            heard.push_back("select " + (s ? s->guid : std::string("none")));
        },
        .onReady = [&](const quillory::TwinModelSummary& s) { heard.push_back("ready " + std::to_string(s.elements)); },
        .onLayerChanged = [&](const std::string& layer) { heard.push_back("layer " + layer); }};
    auto* view = Gtk::manage(new quillory::TwinModelView(scope_->ref(), engine::makeReadyFuture(pageUrl()), in));
    const int64_t id = show(view);
    const auto post = [&](const std::string& body) {
        eval(id, "window.webkit.messageHandlers.twinViewerEvent.postMessage(" + body + "); 1");
    };
    post("'twin-viewer-select'");
    post("{type: 'twin-viewer-unknown', guid: 'g0'}");
    post("{type: 'twin-viewer-geometry', guid: 'g0', points: [[0, 0], [1, 1]], pageMM: [420, 297]}");
    post("{type: 'twin-viewer-ready', elements: 40.8}");
    post("{type: 'twin-viewer-layer', layer: 3}");
    post("{type: 'twin-viewer-select', guid: 'g1', name: 'Wall'}");
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"ready 40", "select g1"}));
    EXPECT_EQ(view->lastSelectedGuid(), "g1");

    post("{type: 'twin-viewer-select', guid: ''}");
    post("{type: 'twin-viewer-error', nothingBuilt: 'true'}");
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 4; }));
    EXPECT_EQ(heard[2], "select none");
    EXPECT_EQ(heard[3], "error The model could not be shown.");
    EXPECT_EQ(view->lastSelectedGuid(), std::nullopt);
}

TEST_F(ViewerPageTest, InputsChangedWhileThePageLoadsReachItOnlyThroughTheOpen) {
    backend_.on("GET", "/slow/index.html", testing_support::Reply::never());
    std::vector<std::string> errors;
    quillory::TwinModelInputs in{.modelUrl = backend_.baseUrl() + "/go-api/assessments/a1/twin",
                                 .authorization = "Bearer t",
                                 .onError = [&](const std::string& m, bool) { errors.push_back(m); }};
    auto* view = Gtk::manage(new quillory::TwinModelView(scope_->ref(), engine::makeReadyFuture(backend_.baseUrl() + "/slow/index.html"), in));
    view_ = view;
    gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view_->gobj()), TRUE, TRUE, 0);
    view_->show();
    ASSERT_TRUE(backend_.waitForRequests(1));
    const int64_t id = *view_->webViewId();
    in.reloadToken = 1;
    in.mode = quillory::TwinViewMode::plan;
    view->update(in);
    // Any call the update made has been answered once this one is.
    eval(id, "1");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(errors.empty());
    backend_.releasePending(testing_support::Reply::text(200, kRecordingPage, "text/html; charset=utf-8"));
    EXPECT_EQ(calls(id, 1).dump(), R"([["open",)" + quillory::TwinViewerBridge::config(in).dump() + "]]");
    EXPECT_TRUE(errors.empty());
}

}  // namespace

// The viewer views on the real web view plug-in, their pages served by the
// viewer page host: a test page of our own, then the bundle's CAD and 3D
// pages reading what a loopback backend serves.
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/cad_viewer/tests/dxf_fixture.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "app/widgets/viewer_host/viewer_page_host.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/widgets/html/tests/summary_test_support.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using summary_testing::SummaryWebViewTest;
using testing_support::pumpUntil;
using testing_support::Reply;
using vondi::Json;
using Type = web_view::WebViewEvent::Type;

constexpr const char* kAuthorization = "Bearer tok-e2e-51";

// Lets the pages' cross-origin requests, with their Authorization header, through.
Reply allowingThePage(Reply reply) {
    return std::move(reply.withHeader("Access-Control-Allow-Origin", "*"));
}

class ViewerPagesTest : public SummaryWebViewTest {
protected:
    void SetUp() override {
        SummaryWebViewTest::SetUp();
        if (IsSkipped()) return;
        previousRoot_ = vondi::assetRoot();
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        host_ = std::make_shared<quillory::ViewerPageHost>(host_testing::freePorts(1));
        backend_.on("OPTIONS", "/*", allowingThePage(Reply::empty(204))
                                         .withHeader("Access-Control-Allow-Headers", "Authorization")
                                         .withHeader("Access-Control-Allow-Methods", "GET"));
    }
    void TearDown() override {
        if (view_) gtk_widget_destroy(GTK_WIDGET(view_->gobj()));
        view_ = nullptr;
        testing_support::pumpUntilIdle();
        scope_.reset();
        host_.reset();
        if (!previousRoot_.empty()) vondi::setAssetRoot(previousRoot_);
        SummaryWebViewTest::TearDown();
    }

    void show(quillory::ViewerPageView* view) {
        view_ = view;
        gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(view_->gobj()), TRUE, TRUE, 0);
        view_->show();
        ASSERT_TRUE(pumpUntil([&] { return view_->webViewId().has_value(); }, summary_testing::kLoadLimit));
        ASSERT_TRUE(waitFor(is(*view_->webViewId(), Type::loadFinished)));
    }

    // Runs script in the view's page until it gives something other than "null".
    std::string pageValue(const std::string& script) {
        std::string value = "null";
        pumpUntil(
            [&] {
                value = eval(*view_->webViewId(), script);
                return value != "null" && !value.empty();
            },
            summary_testing::kLoadLimit);
        return value;
    }

    testing_support::FakeBackend backend_;
    std::string previousRoot_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::shared_ptr<quillory::ViewerPageHost> host_;
    quillory::ViewerPageView* view_ = nullptr;
    summary_testing::LogCapture log_;
};

TEST_F(ViewerPagesTest, AServedPagesSheetMessageAndConsoleErrorReachTheCadView) {
    g_autofree char* root = g_dir_make_tmp("viewer-pages-XXXXXX", nullptr);
    const std::string folder = std::string(root) + "/e2e";
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::string page =
        "<!doctype html><script src='page.js'></script>";
    const std::string script =
        "window.cadViewer = {open: function (d) {"
        "  window.webkit.messageHandlers.cadViewerEvent.postMessage({type: 'cad-viewer-sheet', page: 4});"
        "  console.error('opened with', d.authorization);"
        "}, setSheet: function () {}, clearLocator: function () {}};";
    g_file_set_contents((folder + "/index.html").c_str(), page.c_str(), -1, nullptr);
    g_file_set_contents((folder + "/page.js").c_str(), script.c_str(), -1, nullptr);
    vondi::setAssetRoot(root);

    std::vector<int64_t> heard;
    quillory::CadDrawingInputs in{.drawing = Json::object({{"name", "Plan"}, {"authorization", kAuthorization}}),
                                  .onSheetChanged = [&](int64_t sheet) { heard.push_back(sheet); }};
    show(Gtk::manage(new quillory::CadDrawingView(scope_->ref(), quillory::resolveViewerPageUrl(host_, "e2e"), in)));
    EXPECT_EQ(view_->pageUrl(), "http://127.0.0.1:" + std::to_string(host_->listening().at("e2e")) + "/index.html");
    EXPECT_TRUE(pumpUntil([&] { return !heard.empty() && log_.has("CadDrawingView: opened with [redacted]"); },
                          summary_testing::kLoadLimit));
    EXPECT_EQ(heard, std::vector<int64_t>{4});

    g_remove((folder + "/index.html").c_str());
    g_remove((folder + "/page.js").c_str());
    g_rmdir(folder.c_str());
    g_rmdir(root);
}

TEST_F(ViewerPagesTest, TheCadPageReadsTheDrawingDrawsItsSheetsAndFocusesALocator) {
    vondi::setAssetRoot(QUILLORY_BUNDLE_DATA);
    std::vector<std::string> authorizations;
    backend_.on("GET", "/drawing.dxf", [&](const testing_support::LoggedRequest& request) {
        authorizations.push_back(request.header("Authorization").value_or(""));
        return allowingThePage(Reply::text(200, dxf_fixture::twoSheetDxf(), "application/dxf"));
    });
    backend_.on("GET", "/broken.dxf", allowingThePage(Reply::text(200, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx")));
    std::vector<int64_t> heard;
    std::vector<std::string> errors;
    quillory::CadDrawingInputs in{
        .drawing = dxf_fixture::twoSheetDrawing(backend_.baseUrl() + "/drawing.dxf", kAuthorization),
        .onSheetChanged = [&](int64_t sheet) { heard.push_back(sheet); },
        .onError = [&](const std::string& message) { errors.push_back(message); }};
    show(Gtk::manage(new quillory::CadDrawingView(scope_->ref(), quillory::resolveViewerPageUrl(host_, "assets/cad"), in)));
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard, std::vector<int64_t>{1});
    EXPECT_EQ(authorizations, std::vector<std::string>{kAuthorization});
    // Each sheet's entities, the door block's two expanded into its insert.
    EXPECT_EQ(pageValue("window.cadViewer.lastTimings && window.cadViewer.lastTimings.shapes"), "16");
    EXPECT_EQ(pageValue("document.querySelectorAll('#sheets button').length"), "2");

    in.sheet = 2;
    static_cast<quillory::CadDrawingView*>(view_)->update(in);
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 2; }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard.back(), 2);
    EXPECT_EQ(pageValue("document.querySelector('#sheets [aria-selected=\"true\"]').textContent"), "Level 1");

    eval(*view_->webViewId(), "window.cadViewer.focusLocator({sheet: 1, entityIds: ['A3']}); 1");
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 3; }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard.back(), 1);

    in.drawing["dxfUrl"] = backend_.baseUrl() + "/broken.dxf";
    static_cast<quillory::CadDrawingView*>(view_)->update(in);
    EXPECT_EQ(pageValue("(function (m) { return m === 'This drawing could not be read.' ? m : null; })"
                        "(document.getElementById('message').textContent)"),
              "This drawing could not be read.");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerPagesTest, TheModelPageListsTheManifestsElementsAndReportsAFailedFetch) {
    vondi::setAssetRoot(QUILLORY_BUNDLE_DATA);
    backend_.on("GET", "/manifest", allowingThePage(Reply::json(200, Json::object({{"links", Json::array({
        Json::object({{"guid", "g1"}, {"markId", "m1"}}), Json::object({{"guid", "g1"}, {"markId", "m2"}}),
        Json::object({{"guid", "g2"}, {"markId", "m3"}})})}}))));
    backend_.on("GET", "/missing", allowingThePage(Reply::empty(404)));
    std::vector<std::string> heard;
    quillory::TwinModelInputs in{
        .manifestUrl = backend_.baseUrl() + "/manifest",
        .authorization = kAuthorization,
        .onError = [&](const std::string& m, bool nothingBuilt) {
            heard.push_back("error " + m + (nothingBuilt ? " (nothing built)" : ""));
        },
        .onSelection = [&](const std::optional<quillory::TwinElementSelection>& s) {
            heard.push_back("select " + (s ? s->guid + " " + s->markId.value_or("") : std::string("none")));
        },
        .onReady = [&](const quillory::TwinModelSummary& s) { heard.push_back("ready " + std::to_string(s.elements)); }};
    show(Gtk::manage(new quillory::TwinModelView(scope_->ref(), quillory::resolveViewerPageUrl(host_, "assets/twin"), in)));
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard, std::vector<std::string>{"ready 2"});
    eval(*view_->webViewId(), "document.querySelectorAll('#elements li')[2].click(); 1");
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 2; }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard[1], "select g2 m3");

    in.manifestUrl = backend_.baseUrl() + "/missing";
    static_cast<quillory::TwinModelView*>(view_)->update(in);
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 3; }, summary_testing::kLoadLimit));
    EXPECT_EQ(heard[2], "error HTTP 404 (nothing built)");
}

}  // namespace

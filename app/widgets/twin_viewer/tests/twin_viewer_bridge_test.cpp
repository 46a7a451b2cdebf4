// What the 3D model view sends its page, with a recording page controller.
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_viewer_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::TwinModelInputs;
using quillory::TwinViewerBridge;
using quillory::TwinViewMode;
using vondi::Json;
using viewer_testing::RecordingEvaluator;

class TwinViewerBridgeTest : public ::testing::Test {
protected:
    TwinModelInputs inputs() {
        return {.modelUrl = "http://127.0.0.1:1/go-api/assessments/a1/twin",
                .manifestUrl = "http://127.0.0.1:1/go-api/assessments/a1/twin/manifest",
                .authorization = viewer_testing::kAuthorization,
                .theme = Json::object({{"bg", "#101010"}, {"accent", "#3366ff"}}),
                .onError = [this](const std::string& m, bool nothingBuilt) {
                    errors.push_back(m + (nothingBuilt ? " (nothing built)" : ""));
                },
                // A host that takes geometry edits: the page is told it may offer them.
                .onGeometryEdit = [](const quillory::TwinGeometryEdit&) {}};
    }
    TwinViewerBridge& opened(TwinModelInputs first) { return harness.opened(std::move(first)); }
    std::vector<std::string> sent(const std::function<void()>& step) { return harness.sent(step); }

    viewer_testing::BridgeHarness<TwinViewerBridge, TwinModelInputs> harness;
    std::shared_ptr<RecordingEvaluator>& page = harness.page;
    std::vector<std::string> errors;
};

TEST_F(TwinViewerBridgeTest, OpensWithTheWholeConfiguration) {
    const std::string head =
        R"({"modelUrl":"http://127.0.0.1:1/go-api/assessments/a1/twin",)"
        R"("manifestUrl":"http://127.0.0.1:1/go-api/assessments/a1/twin/manifest",)"
        R"("authorization":"Bearer tok-3f9a","theme":{"bg":"#101010","accent":"#3366ff"},)"
        R"("canEditGeometry":true,"canEditOnDrawing":false,)";
    TwinModelInputs plain = inputs();
    TwinModelInputs guid = inputs();
    guid.layer = "storey:2";
    guid.mode = TwinViewMode::plan;
    guid.selectedGuid = "g\"1";
    guid.selectedLineItemId = "li1";
    TwinModelInputs lineItem = inputs();
    lineItem.selectedLineItemId = "li1";
    const struct {
        const char* name;
        TwinModelInputs in;
        std::string tail;
    } cases[] = {
        {"nothing selected", plain, R"("mode":"3d"})"},
        {"a GUID wins over a line item", guid, R"("layer":"storey:2","mode":"2d","selectedGuid":"g\"1"})"},
        {"a line item", lineItem, R"("mode":"3d","selectedLineItemId":"li1"})"},
    };
    for (const auto& c : cases) {
        page->scripts.clear();
        auto& twin = opened(c.in);
        EXPECT_EQ(page->scripts, std::vector<std::string>{"window.twinViewer.open(" + head + c.tail + ")"}) << c.name;
        EXPECT_EQ(twin.shownGuid(), c.in.selectedGuid) << c.name;
    }
}

TEST_F(TwinViewerBridgeTest, InputChangesSendOnlyWhatChanged) {
    auto& twin = opened(inputs());
    TwinModelInputs in = inputs();
    const auto change = [&](const std::function<void(TwinModelInputs&)>& edit) {
        edit(in);
        return in;
    };
    const struct {
        const char* name;
        std::function<void(TwinModelInputs&)> edit;
        std::vector<std::string> expected;
    } steps[] = {
        {"nothing", [](TwinModelInputs&) {}, {}},
        {"3D to 2D", [](TwinModelInputs& i) { i.mode = TwinViewMode::plan; }, {R"(window.twinViewer.setMode("2d"))"}},
        {"a layer", [](TwinModelInputs& i) { i.layer = "storey:1"; }, {}},
        {"the reload token", [](TwinModelInputs& i) { i.reloadToken = 7; }, {"window.twinViewer.reload()"}},
        {"a GUID", [](TwinModelInputs& i) { i.selectedGuid = "g1"; }, {R"(window.twinViewer.selectByGuid("g1"))"}},
        {"the same GUID", [](TwinModelInputs& i) { i.reloadToken = 7; }, {}},
        {"a line item while a GUID was selected",
         [](TwinModelInputs& i) {
             i.selectedGuid.reset();
             i.selectedLineItemId = "li1";
         },
         {R"(window.twinViewer.selectByLineItem("li1"))"}},
        {"an unchanged line item", [](TwinModelInputs&) {}, {}},
        {"both deselected",
         [](TwinModelInputs& i) { i.selectedLineItemId.reset(); },
         {"window.twinViewer.clearSelection()"}},
        {"still nothing selected", [](TwinModelInputs&) {}, {}},
        {"reload, mode and selection in one change, in that order",
         [](TwinModelInputs& i) {
             i.reloadToken = 8;
             i.mode = TwinViewMode::model;
             i.selectedGuid = "g2";
         },
         {"window.twinViewer.reload()", R"(window.twinViewer.setMode("3d"))",
          R"(window.twinViewer.selectByGuid("g2"))"}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(sent([&] { twin.update(change(s.edit)); }), s.expected) << s.name;
    }
    EXPECT_EQ(twin.shownGuid(), "g2");

    // What the model is reopens it, carrying the rest as it is now.
    const auto reopened =
        sent([&] { twin.update(change([](TwinModelInputs& i) { i.authorization = "Bearer new"; })); });
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0], "window.twinViewer.open(" + TwinViewerBridge::config(in).dump() + ")");
    EXPECT_NE(reopened[0].find(R"("layer":"storey:1","mode":"3d","selectedGuid":"g2")"), std::string::npos);
    EXPECT_EQ(sent([&] {
                  twin.update(change([](TwinModelInputs& i) { i.onEditOnDrawing = [](const quillory::TwinEditRequest&) {}; }));
              }),
              std::vector<std::string>{"window.twinViewer.open(" + TwinViewerBridge::config(in).dump() + ")"});
    EXPECT_NE(TwinViewerBridge::configKey(in).find(R"("canEditGeometry":true,"canEditOnDrawing":true)"), std::string::npos);
    // A new handler of the same kind is not a new model.
    EXPECT_TRUE(sent([&] {
                    twin.update(change([](TwinModelInputs& i) { i.onGeometryEdit = [](const quillory::TwinGeometryEdit&) {}; }));
                }).empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(TwinViewerBridgeTest, AnElementPickedInThePageIsTheGuidItShows) {
    TwinModelInputs in = inputs();
    in.selectedGuid = "g1";
    auto& twin = opened(in);
    const struct {
        const char* name;
        const char* pick;
        std::optional<std::string> paneGuid;
        std::vector<std::string> expected;
    } steps[] = {
        {"the pane follows the pick: nothing echoed", R"({"type":"twin-viewer-select","guid":"g2"})", "g2", {}},
        {"the pane asks again for the element the user left", R"({"type":"twin-viewer-select","guid":"g3"})", "g2",
         {R"(window.twinViewer.selectByGuid("g2"))"}},
        {"a pick of nothing and then no selection", R"({"type":"twin-viewer-select"})", std::nullopt, {}},
    };
    for (const auto& s : steps) {
        twin.pageMessage(Json::parse(s.pick));
        in.selectedGuid = s.paneGuid;
        EXPECT_EQ(sent([&] { twin.update(in); }), s.expected) << s.name;
    }
    EXPECT_EQ(twin.shownGuid(), std::nullopt);
}

TEST_F(TwinViewerBridgeTest, CallsBeforeThePageHasLoadedAreDropped) {
    TwinViewerBridge& bridge = harness.make(inputs());
    TwinModelInputs in = inputs();
    in.mode = TwinViewMode::plan;
    in.selectedLineItemId = "li9";
    bridge.update(in);
    // A page still loading has no viewer to call yet.
    bridge.attach(page);
    in.reloadToken = 3;
    bridge.update(in);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(page->scripts.empty());
    bridge.pageLoaded();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(page->scripts,
              std::vector<std::string>{"window.twinViewer.open(" + TwinViewerBridge::config(in).dump() + ")"});
}

TEST_F(TwinViewerBridgeTest, AFailedCallIsLoggedWithoutTheTokenReportedAndLaterCallsStillGo) {
    viewer_testing::ViewerLog log;
    page->failWith = std::string("TypeError: open(") + viewer_testing::kAuthorization + ")";
    auto& twin = opened(inputs());
    EXPECT_EQ(errors, std::vector<std::string>{"The model could not be shown."});
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"TwinModelView: failed to drive the viewer: TypeError: open([redacted])"});
    EXPECT_FALSE(log.mentions(viewer_testing::kToken));

    page->failWith.reset();
    TwinModelInputs in = inputs();
    in.reloadToken = 1;
    EXPECT_EQ(sent([&] { twin.update(in); }), std::vector<std::string>{"window.twinViewer.reload()"});
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TwinViewerBridgeTest, TheErrorHandlerMayGiveTheViewNewInputs) {
    using viewer_testing::HandlerState;
    auto& twin = opened(inputs());
    std::vector<bool> aliveAfter;
    TwinModelInputs in = inputs();
    in.onError = [&, state = HandlerState()](const std::string&, bool) {
        twin.update(inputs());
        aliveAfter.push_back(HandlerState::alive(&state));
    };
    twin.update(in);
    page->failWith = "boom";
    in.reloadToken = 1;
    twin.update(in);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(aliveAfter, std::vector<bool>{true});
}

}  // namespace

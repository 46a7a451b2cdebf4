// What each page message calls back, and the last selected guid it leaves.
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_viewer_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

// Every callback set, each writing one line of what it got.
TwinModelInputs recording(std::vector<std::string>& heard) {
    TwinModelInputs in;
    in.onSelection = [&](const std::optional<TwinElementSelection>& s) {
        heard.push_back("select " + (s ? s->toString() : std::string("none")));
    };
    in.onReady = [&](const TwinModelSummary& s) {
        heard.push_back("ready " + std::to_string(s.elements) + " " + std::to_string(s.planes.size()));
    };
    in.onGeometryEdit = [&](const TwinGeometryEdit& e) {
        heard.push_back("geometry " + e.selection.guid + " " + std::to_string(e.points.size()));
    };
    in.onEditOnDrawing = [&](const TwinEditRequest& r) { heard.push_back("edit " + r.displayName); };
    in.onLayerChanged = [&](const std::string& layer) { heard.push_back("layer " + layer); };
    in.onError = [&](const std::string& m, bool nothingBuilt) {
        heard.push_back("error " + m + (nothingBuilt ? " (nothing built)" : ""));
    };
    return in;
}

TEST(TwinViewerMessages, EachTypeCallsItsCallback) {
    const std::optional<std::string> kept = "g0";
    const struct {
        const char* body;
        std::vector<std::string> heard;
        std::optional<std::string> lastGuid;
    } cases[] = {
        {R"({"type":"twin-viewer-select","guid":"g1","markId":"m1"})",
         {"select TwinElementSelection(g1, mark: m1)"}, "g1"},
        {R"({"type":"twin-viewer-select"})", {"select none"}, std::nullopt},
        {R"({"type":"twin-viewer-select","guid":""})", {"select none"}, std::nullopt},
        {R"({"type":"twin-viewer-select","guid":"g1","name":5})", {"select none"}, std::nullopt},
        {R"({"type":"twin-viewer-anchor","guid":"g1"})", {}, kept},
        {R"({"type":"twin-viewer-geometry","guid":"g1","points":[[0,0],[1,1]],"pageMM":[420,297]})",
         {"geometry g1 2"}, kept},
        {R"({"type":"twin-viewer-geometry","guid":"g1","points":[[0,0],[1,1]],"pageMM":[420,297,1]})", {}, kept},
        {R"({"type":"twin-viewer-geometry","guid":"g1","points":[[0,0],[1]],"pageMM":[420,297]})", {}, kept},
        {R"({"type":"twin-viewer-edit","guid":"g1","name":" Slab "})", {"edit Slab"}, kept},
        {R"({"type":"twin-viewer-edit","name":"Slab"})", {}, kept},
        {R"({"type":"twin-viewer-layer","layer":"storey:2"})", {"layer storey:2"}, kept},
        {R"({"type":"twin-viewer-layer","layer":2})", {}, kept},
        {R"({"type":"twin-viewer-ready","elements":40,"planes":[{"tag":"L1"}]})", {"ready 40 1"}, kept},
        {R"({"type":"twin-viewer-ready","elements":1e300})", {}, kept},
        {R"({"type":"twin-viewer-error","message":"No geometry","nothingBuilt":true})",
         {"error No geometry (nothing built)"}, kept},
        {R"({"type":"twin-viewer-error","nothingBuilt":"true"})", {"error The model could not be shown."}, kept},
        {R"({"type":"twin-viewer-error","message":7,"nothingBuilt":1})", {"error The model could not be shown."}, kept},
        {R"({"type":"twin-viewer-unknown","guid":"g1"})", {}, kept},
        {R"({"type":7,"guid":"g1"})", {}, kept},
        {R"({"guid":"g1"})", {}, kept},
        {R"("twin-viewer-select")", {}, kept},
        {R"(["twin-viewer-select"])", {}, kept},
    };
    for (const auto& c : cases) {
        std::vector<std::string> heard;
        std::optional<std::string> lastGuid = kept;
        handleTwinViewerMessage(Json::parse(c.body), recording(heard), lastGuid);
        EXPECT_EQ(heard, c.heard) << c.body;
        EXPECT_EQ(lastGuid, c.lastGuid) << c.body;
    }
}

TEST(TwinViewerMessages, UnsetCallbacksAreNotCalled) {
    TwinModelInputs none;
    std::optional<std::string> lastGuid;
    for (const char* body : {R"({"type":"twin-viewer-select","guid":"g1"})",
                             R"({"type":"twin-viewer-geometry","guid":"g1","points":[[0,0],[1,1]],"pageMM":[1,1]})",
                             R"({"type":"twin-viewer-edit","guid":"g1"})", R"({"type":"twin-viewer-layer","layer":"x"})",
                             R"({"type":"twin-viewer-ready"})", R"({"type":"twin-viewer-error"})"}) {
        EXPECT_NO_THROW(handleTwinViewerMessage(Json::parse(body), none, lastGuid)) << body;
    }
    // The guid is kept even with no one listening.
    EXPECT_EQ(lastGuid, "g1");
}

TEST(TwinViewerMessages, ACallbackMayReplaceTheInputsThatHoldIt) {
    std::vector<std::string> heard;
    auto inputs = std::make_unique<TwinModelInputs>();
    inputs->onSelection = [&, marker = std::make_shared<int>(1)](const std::optional<TwinElementSelection>&) {
        std::weak_ptr<int> alive = marker;
        inputs = std::make_unique<TwinModelInputs>();
        heard.push_back(alive.expired() ? "gone" : "alive");
    };
    std::optional<std::string> lastGuid;
    const TwinModelInputs* held = inputs.get();
    handleTwinViewerMessage(Json::parse(R"({"type":"twin-viewer-select","guid":"g1"})"), *held, lastGuid);
    EXPECT_EQ(heard, std::vector<std::string>{"alive"});
}

}  // namespace

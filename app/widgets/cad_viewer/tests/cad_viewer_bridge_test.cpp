// What the CAD drawing view sends its page, with a recording page controller.
#include "app/widgets/cad_viewer/cad_viewer_bridge.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using quillory::CadDrawingInputs;
using quillory::CadViewerBridge;
using vondi::Json;
using vondi::SourceAnchor;
using vondi::SourceAnchorKind;
using viewer_testing::RecordingEvaluator;

Json drawing(int64_t initialSheet = 1, std::string name = "Ground floor") {
    return Json::object({{"name", name},
                         {"dxfUrl", "http://127.0.0.1:1/go-api/files/f1/dxf"},
                         {"dxfBytes", 2048},
                         {"authorization", viewer_testing::kAuthorization},
                         {"initialSheet", initialSheet},
                         {"sheets", Json::array({Json::object({{"index", 1}})})},
                         {"layers", Json::array()},
                         {"theme", Json::object({{"bg", "#101010"}})}});
}

SourceAnchor anchor(std::string identity, SourceAnchorKind kind) {
    SourceAnchor a("a-" + identity, identity);
    a.kind = kind;
    return a;
}

std::string openCall(const Json& d) { return "window.cadViewer.open(" + d.dump() + ")"; }
const std::string kClear = "window.cadViewer.clearLocator?.()";
std::string locator(const std::string& json) {
    return "(function () { const locator = " + json +
           "; if (typeof window.cadViewer.focusLocator === 'function') { window.cadViewer.focusLocator(locator); }"
           " else if (locator.sheet != null) { window.cadViewer.setSheet(locator.sheet); } })()";
}

class CadViewerBridgeTest : public ::testing::Test {
protected:
    CadDrawingInputs inputs(Json d = drawing(), int64_t sheet = 1, std::optional<SourceAnchor> a = std::nullopt) {
        return {.drawing = std::move(d),
                .sheet = sheet,
                .onSheetChanged = [this](int64_t s) { sheetsHeard.push_back(s); },
                .onError = [this](const std::string& m) { errors.push_back(m); },
                .sourceAnchor = std::move(a)};
    }
    CadViewerBridge& opened(CadDrawingInputs first) { return harness.opened(std::move(first)); }
    std::vector<std::string> sent(const std::function<void()>& step) { return harness.sent(step); }

    viewer_testing::BridgeHarness<CadViewerBridge, CadDrawingInputs> harness;
    std::shared_ptr<RecordingEvaluator>& page = harness.page;
    std::vector<int64_t> sheetsHeard;
    std::vector<std::string> errors;
};

TEST_F(CadViewerBridgeTest, OpensWithTheWholeDrawingThenFocusesTheAnchor) {
    SourceAnchor sheetOnly = anchor("k3", SourceAnchorKind::cadQuery);
    sheetOnly.cadSheetNumber = 3;
    SourceAnchor full = anchor("k4", SourceAnchorKind::cadEntitySet);
    full.cadSheetNumber = 2;
    full.cadSheetName = "A-101";
    full.cadEntityIds = {"e1", "e2"};
    full.cadLayers = {"WALLS"};
    full.normalizedBounds = {0.1, 0.2, 0.5, 0.75};
    full.normalizedQuery = "doors";
    // Fields a CAD locator does not carry are left out.
    full.pageNumber = 9;
    full.fileId = "f1";
    const struct {
        const char* name;
        std::optional<SourceAnchor> anchor;
        std::string focus;
    } cases[] = {
        {"no anchor", std::nullopt, kClear},
        {"a PDF page", anchor("p1", SourceAnchorKind::pdfPage), kClear},
        {"sheet 3 alone", sheetOnly, locator(R"({"sheet":3})")},
        {"every member", full,
         locator(R"({"sheet":2,"sheetName":"A-101","entityIds":["e1","e2"],"layers":["WALLS"],)"
                 R"("bounds":[0.1,0.2,0.5,0.75],"query":"doors"})")},
    };
    for (const auto& c : cases) {
        page->scripts.clear();
        opened(inputs(drawing(5), 5, c.anchor));
        EXPECT_EQ(page->scripts, (std::vector<std::string>{openCall(drawing(5)), c.focus})) << c.name;
        EXPECT_NE(page->scripts[0].find("\"initialSheet\":5"), std::string::npos) << c.name;
    }
}

TEST_F(CadViewerBridgeTest, InputChangesSendOnlyWhatChanged) {
    const SourceAnchor a = anchor("k1", SourceAnchorKind::cadQuery);
    SourceAnchor sameIdentity = a;
    sameIdentity.normalizedQuery = "other text, same identity";
    SourceAnchor b = anchor("k2", SourceAnchorKind::cadQuery);
    b.cadSheetNumber = 3;
    auto& cad = opened(inputs(drawing(), 1, a));
    cad.pageShowsSheet(1);

    const struct {
        const char* name;
        CadDrawingInputs next;
        std::vector<std::string> expected;
    } steps[] = {
        {"only the first sheet of the drawing", inputs(drawing(4), 1, a), {}},
        {"a new sheet", inputs(drawing(4), 4, a), {"window.cadViewer.setSheet(4)"}},
        {"again, not yet confirmed", inputs(drawing(4), 4, a), {"window.cadViewer.setSheet(4)"}},
        {"the same anchor identity", inputs(drawing(4), 4, sameIdentity), {"window.cadViewer.setSheet(4)"}},
        {"a new anchor", inputs(drawing(4), 4, b), {locator(R"({"sheet":3})"), "window.cadViewer.setSheet(4)"}},
        {"the anchor taken away", inputs(drawing(4), 4), {kClear, "window.cadViewer.setSheet(4)"}},
        {"another drawing", inputs(drawing(4, "First floor"), 4),
         {openCall(drawing(4, "First floor")), kClear}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(sent([&] { cad.update(s.next); }), s.expected) << s.name;
    }

    // The page confirms sheet 4: the request stops, and the handler hears of it once.
    cad.pageShowsSheet(4);
    cad.pageShowsSheet(4);
    EXPECT_EQ(sent([&] { cad.update(inputs(drawing(4, "First floor"), 4)); }), std::vector<std::string>{});
    EXPECT_EQ(sheetsHeard, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(cad.knownSheet(), 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CadViewerBridgeTest, CallsBeforeThePageHasLoadedAreDroppedAndTheOpenCarriesTheInputsOfThen) {
    CadViewerBridge& bridge = harness.make(inputs());
    bridge.update(inputs(drawing(1, "Roof"), 2));
    // A page still loading has no viewer to call yet.
    bridge.attach(page);
    bridge.update(inputs(drawing(1, "Roof"), 3, anchor("k1", SourceAnchorKind::pdfPage)));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(page->scripts.empty());

    bridge.pageLoaded();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(page->scripts, (std::vector<std::string>{openCall(drawing(1, "Roof")), kClear}));
    // A known sheet is forgotten on every open, so the requested one is sent next.
    EXPECT_EQ(sent([&] { bridge.update(inputs(drawing(1, "Roof"), 3, anchor("k1", SourceAnchorKind::pdfPage))); }),
              std::vector<std::string>{"window.cadViewer.setSheet(3)"});
}

TEST_F(CadViewerBridgeTest, AFailedCallIsLoggedWithoutTheTokenReportedAndLaterCallsStillGo) {
    viewer_testing::ViewerLog log;
    page->failWith = std::string("ReferenceError at window.cadViewer.open({\"authorization\":\"") +
                     viewer_testing::kAuthorization + "\"}) token " + viewer_testing::kToken;
    auto& cad = opened(inputs());
    // Open and focus both fail; each is reported.
    EXPECT_EQ(page->scripts.size(), 2u);
    EXPECT_EQ(errors, (std::vector<std::string>(2, "The drawing could not be opened.")));
    EXPECT_EQ(log.messages().at(0),
              "CadDrawingView: failed to drive the viewer: ReferenceError at "
              "window.cadViewer.open({\"authorization\":\"[redacted]\"}) token [redacted]");
    EXPECT_FALSE(log.mentions(viewer_testing::kToken));

    page->failWith.reset();
    const size_t logged = log.messages().size();
    EXPECT_EQ(sent([&] { cad.update(inputs(drawing(), 2)); }),
              std::vector<std::string>{"window.cadViewer.setSheet(2)"});
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(log.messages().size(), logged);
}

TEST_F(CadViewerBridgeTest, AHandlerMayGiveTheViewNewInputs) {
    using viewer_testing::HandlerState;
    auto& cad = opened(inputs());
    // Each handler rebuilds the view with new handlers, then looks at what it captured.
    std::vector<bool> aliveAfter;
    const auto rebuilding = [&](CadDrawingInputs next) {
        next.onSheetChanged = [&, state = HandlerState()](int64_t) {
            cad.update(inputs(drawing(), 2));
            aliveAfter.push_back(HandlerState::alive(&state));
        };
        next.onError = [&, state = HandlerState()](const std::string&) {
            cad.update(inputs(drawing(), 2));
            aliveAfter.push_back(HandlerState::alive(&state));
        };
        return next;
    };
    cad.update(rebuilding(inputs()));
    cad.pageShowsSheet(2);
    cad.update(rebuilding(inputs()));
    page->failWith = "boom";
    cad.update(rebuilding(inputs(drawing(), 3)));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(aliveAfter, (std::vector<bool>{true, true}));
}

TEST(CadDrawingKey, LeavesOutOnlyTheFirstSheet) {
    EXPECT_EQ(CadViewerBridge::drawingKey(drawing(1)), CadViewerBridge::drawingKey(drawing(7)));
    EXPECT_EQ(CadViewerBridge::drawingKey(drawing(1)).find("initialSheet"), std::string::npos);
    EXPECT_NE(CadViewerBridge::drawingKey(drawing(1)), CadViewerBridge::drawingKey(drawing(1, "Other")));
}

TEST(ViewerRedaction, ReplacesTheHeaderValueAndItsToken) {
    const struct {
        std::string text, authorization, expected;
    } cases[] = {
        {"a Bearer tok b tok", "Bearer tok", "a [redacted] b [redacted]"},
        {"no secret here", "", "no secret here"},
        {"raw toktok", "tok", "raw [redacted][redacted]"},
        {"Bearer ", "Bearer ", "[redacted]"},
    };
    for (const auto& c : cases) EXPECT_EQ(quillory::redactAuthorization(c.text, c.authorization), c.expected) << c.text;
}

}  // namespace

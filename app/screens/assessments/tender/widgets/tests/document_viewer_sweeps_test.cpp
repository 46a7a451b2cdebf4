// Sweeps through several areas and combining picked marks, against the
// loopback backend: which areas are joined or cut, what is added and toasted.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/swept_regions.h"

#include <gtkmm/button.h>

#include <deque>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;

Json rectJson(double x0, double y0, double x1, double y1, double area) {
    auto p = [](double x, double y) { return Json::object({{"x", x}, {"y", y}}); };
    return Json::object({{"points", Json::array({p(x0, y0), p(x1, y0), p(x1, y1), p(x0, y1)})}, {"areaM2", area}});
}

Json ok(Json regions, std::string message = "") {
    return Json::object({{"success", true}, {"regions", std::move(regions)}, {"message", std::move(message)}});
}

TEST(SweptRegions, BoundsOverlapOnlyWhenTheyCross) {
    using R = vondi::MarkRect;
    EXPECT_FALSE(boundsOf({}));
    EXPECT_EQ(boundsOf({{0.3, 0.1}, {0.1, 0.4}, {0.2, 0.2}}), (R{0.1, 0.1, 0.3, 0.4}));
    const struct {
        std::optional<R> a, b;
        bool overlap;
    } cases[] = {
        {R{0, 0, 0.5, 0.5}, R{0.4, 0.4, 0.9, 0.9}, true},
        {R{0, 0, 0.5, 0.5}, R{0.5, 0, 0.9, 0.5}, false},  // touching along an edge
        {R{0, 0, 0.5, 0.5}, R{0.1, 0.5, 0.4, 0.9}, false},
        {R{0, 0, 0.5, 0.5}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boundsOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(boundsOverlap(c.b, c.a), c.overlap);
    }
    EXPECT_TRUE(cutLeavesAreaAsSwept(10, 9.96));
    EXPECT_FALSE(cutLeavesAreaAsSwept(10, 9.94));
    // Without a scale every area is 0: the cut piece is taken.
    EXPECT_FALSE(cutLeavesAreaAsSwept(0, 0));
}

TEST(SweptRegions, Toasts) {
    auto areas = [](std::vector<double> list) {
        std::vector<TracedRegion> out;
        for (double a : list) out.push_back(TracedRegion{.areaM2 = a});
        return out;
    };
    const struct {
        std::vector<TracedRegion> swept, final;
        bool one, joined;
        std::string toast;
    } cases[] = {
        {areas({18.2}), areas({18.2}), true, false, "Took the area the sweep passed through — 18.20 m²"},
        {areas({20, 15, 10}), areas({41.05}), true, true,
         "Joined 3 swept areas into one take-off — 41.05 m² — where they lapped, the lap is measured once"},
        {areas({20, 15, 10}), areas({30, 11.05}), true, true,
         "Joined 3 swept areas into one take-off — 41.05 m², in 2 pieces — where they lapped, the lap is measured once"},
        {areas({20, 13.1, 10}), areas({20, 13.1, 10}), true, false,
         "Took 3 areas from the sweep — 43.10 m² — they could not be joined, so anywhere they lap is measured twice"},
        {areas({20, 12, 5}), areas({20, 11, 5}), false, false,
         "Took 3 areas from the sweep — 36.00 m², each its own take-off — where they lapped, the lap is measured once"},
        {areas({0, 0}), areas({0, 0}), false, false,
         "Took 2 areas from the sweep (this page has no scale yet), each its own take-off — where they lapped, the lap "
         "is measured once"},
    };
    for (const auto& c : cases) EXPECT_EQ(sweepToast(c.swept, c.final, c.one, c.joined), c.toast);
}

class DocumentViewerSweepsTest : public DocumentViewerSavingTest {
protected:
    static constexpr const char* kCombine = "/go-api/assessments/a1/files/f1/pages/2/combine-regions";
    Json sweep = ok(Json::array());
    std::deque<Reply> combineReplies;

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/trace-region",
                   [this](const LoggedRequest&) { return Reply::json(200, sweep); });
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/combine-regions", [this](const LoggedRequest&) {
            if (combineReplies.empty()) return Reply::json(500, Json::object({{"error", "no reply scripted"}}));
            Reply reply = std::move(combineReplies.front());
            combineReplies.pop_front();
            return reply;
        });
        pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    }
    std::vector<Json> combineBodies() const { return bodiesTo("POST", kCombine); }
};

TEST_F(DocumentViewerSweepsTest, OneAreaIsTakenWithoutAJoin) {
    open(1);
    measure();
    sweep = ok(Json::array({rectJson(0.1, 0.1, 0.3, 0.3, 18.2)}));
    const std::size_t before = editor().annotations().size();
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.25, 0.25}}, true));
    EXPECT_TRUE(combineBodies().empty());
    EXPECT_EQ(editor().annotations().size(), before + 1);
    EXPECT_TRUE(toasted("Took the area the sweep passed through — 18.20 m²")) << ::testing::PrintToString(toasts());
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/files/f1/pages/2/trace-region").front().body,
              R"({"path":[{"x":0.2,"y":0.2},{"x":0.25,"y":0.25}]})");
    EXPECT_FALSE(editor().pendingPick());
}

TEST_F(DocumentViewerSweepsTest, PartedAreasHaveOnlyTheirLapsCut) {
    open(1);
    measure();
    // 12 m² laps the 20 m² one; the 5 m² one only touches the 20 m² one's edge.
    sweep = ok(Json::array({rectJson(0.4, 0.1, 0.6, 0.3, 12), rectJson(0.1, 0.1, 0.45, 0.4, 20),
                            rectJson(0.1, 0.4, 0.3, 0.6, 5)}));
    combineReplies.push_back(Reply::json(200, ok(Json::array({rectJson(0.45, 0.1, 0.6, 0.3, 11)}))));
    const std::size_t before = editor().annotations().size();
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.5, 0.2}, {0.2, 0.5}}, false));
    const std::vector<Json> bodies = combineBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].at("mode"), "cut_out");
    EXPECT_EQ(bodies[0].at("shapes").size(), 2u);
    EXPECT_EQ(bodies[0].at("shapes")[0].at("points")[0], Json::object({{"x", 0.4}, {"y", 0.1}}));
    EXPECT_EQ(bodies[0].at("shapes")[1].at("points")[0], Json::object({{"x", 0.1}, {"y", 0.1}}));
    EXPECT_EQ(editor().annotations().size(), before + 3);
    EXPECT_TRUE(toasted("Took 3 areas from the sweep — 36.00 m², each its own take-off — where they lapped, the lap is "
                        "measured once"))
        << ::testing::PrintToString(toasts());
}

TEST_F(DocumentViewerSweepsTest, ACutOfUnderHalfAPercentKeepsTheSweptArea) {
    open(1);
    measure();
    for (const auto& [left, toast] : {std::pair{9.96, "30.00"}, std::pair{9.94, "29.94"}}) {
        SCOPED_TRACE(left);
        sweep = ok(Json::array({rectJson(0.1, 0.1, 0.5, 0.5, 20), rectJson(0.4, 0.4, 0.7, 0.7, 10)}));
        combineReplies.push_back(Reply::json(200, ok(Json::array({rectJson(0.5, 0.5, 0.7, 0.7, left)}))));
        settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.6, 0.6}}, false));
        EXPECT_TRUE(toasted(std::string("Took 2 areas from the sweep — ") + toast +
                            " m², each its own take-off — where they lapped, the lap is measured once"))
            << ::testing::PrintToString(toasts());
    }
}

TEST_F(DocumentViewerSweepsTest, AFailedJoinOrCutIsLoggedAndTheSweepGoesOn) {
    open(1);
    measure();
    sweep = ok(Json::array({rectJson(0.1, 0.1, 0.5, 0.5, 20), rectJson(0.4, 0.4, 0.7, 0.7, 13.1),
                            rectJson(0.6, 0.1, 0.9, 0.3, 10)}));
    const std::size_t before = editor().annotations().size();
    combineReplies.push_back(Reply::json(502, Json::object({{"error", "union service down"}})));
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.6, 0.6}}, true));
    EXPECT_EQ(editor().annotations().size(), before + 3);
    EXPECT_TRUE(toasted("Took 3 areas from the sweep — 43.10 m² — they could not be joined, so anywhere they lap is "
                        "measured twice"))
        << ::testing::PrintToString(toasts());
    EXPECT_TRUE(logged("Could not join the sweep on page 2: ")) << allLogs();

    combineReplies.push_back(Reply::json(200, Json::object({{"success", false}, {"message", "shapes do not meet"}})));
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.6, 0.6}}, true));
    EXPECT_TRUE(logged("Sweep on page 2 could not be joined: shapes do not meet")) << allLogs();

    // Parted: the cut fails, the lap stays in.
    sweep = ok(Json::array({rectJson(0.1, 0.1, 0.5, 0.5, 20), rectJson(0.4, 0.4, 0.7, 0.7, 10)}));
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.6, 0.6}}, false));
    EXPECT_TRUE(logged("Could not take the lap off a swept area on page 2: ")) << allLogs();
    EXPECT_TRUE(toasted("Took 2 areas from the sweep — 30.00 m², each its own take-off — where they lapped, the lap is "
                        "measured once"));
    EXPECT_FALSE(editor().pendingPick());
}

TEST_F(DocumentViewerSweepsTest, JoinedAreasBecomeOneTakeOff) {
    open(1);
    measure();
    sweep = ok(Json::array({rectJson(0.1, 0.1, 0.5, 0.5, 20), rectJson(0.4, 0.4, 0.7, 0.7, 15),
                            rectJson(0.6, 0.1, 0.9, 0.3, 10)}));
    combineReplies.push_back(Reply::json(
        200, ok(Json::array({rectJson(0.1, 0.1, 0.7, 0.7, 30), rectJson(0.6, 0.1, 0.9, 0.3, 11.05)}))));
    const std::size_t before = editor().annotations().size();
    settle(viewer->traceRegionsAlongPath({{0.2, 0.2}, {0.6, 0.6}}, true));
    ASSERT_EQ(combineBodies().size(), 1u);
    EXPECT_EQ(combineBodies()[0].at("mode"), "combine");
    EXPECT_EQ(combineBodies()[0].at("shapes").size(), 3u);
    ASSERT_EQ(editor().annotations().size(), before + 2);
    const auto& marks = editor().annotations();
    EXPECT_EQ(marks[before]->metadata.value("group", ""), marks[before + 1]->metadata.value("group", "-"));
    EXPECT_TRUE(toasted("Joined 3 swept areas into one take-off — 41.05 m², in 2 pieces — where they lapped, the lap "
                        "is measured once"))
        << ::testing::PrintToString(toasts());
}

TEST_F(DocumentViewerSweepsTest, CombineControlAndItsResults) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {serverMark("0x1", 0.1), serverMark("0x2", 0.4)}};
    open(1);
    measure();
    auto labelText = [&] {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*viewer, "measure-combine-status"));
        return label ? std::string(label->get_text()) : "<none>";
    };
    testing_support::tap(*findByName(*viewer, "measure-tool-cut-out"));
    EXPECT_EQ(labelText(), "Click the area being cut into first");
    testing_support::tap(*findByName(*viewer, "measure-tool-combine"));
    EXPECT_EQ(labelText(), "Click the areas to add together");
    EXPECT_FALSE(enabledNamed("measure-combine-finish"));
    editor().toggleCombinePick("0x1");
    EXPECT_EQ(labelText(), "1 picked");
    EXPECT_FALSE(enabledNamed("measure-combine-finish"));
    // One pick: nothing is sent.
    settle(viewer->combinePickedRegions(false));
    EXPECT_TRUE(combineBodies().empty());
    editor().toggleCombinePick("0x2");
    EXPECT_EQ(labelText(), "2 picked");
    EXPECT_TRUE(enabledNamed("measure-combine-finish"));

    auto p = [](double x, double y) { return Json::object({{"x", x}, {"y", y}}); };
    combineReplies.push_back(Reply::json(
        200, ok(Json::array({Json::object({{"points", Json::array({p(0.1, 0.1), p(0.2, 0.2)})}}),
                             Json::object({{"points", Json::array({p(0.1, 0.1)})}})}))));
    testing_support::tap(*findByName(*viewer, "measure-combine-finish"));
    drainRequests();
    EXPECT_TRUE(toasted("The result came back with no piece big enough to measure, so the shapes were left as they are."))
        << ::testing::PrintToString(toasts());
    EXPECT_TRUE(logged("Combined result on page 2 has no piece with enough vertices to enclose an area: [2, 1]"));
    EXPECT_EQ(idsInEditor(), (std::vector<std::string>{"0x1", "0x2"}));

    combineReplies.push_back(Reply::json(200, ok(Json::array({rectJson(0.1, 0.1, 0.5, 0.3, 9)}), "Joined 2 shapes")));
    settle(viewer->combinePickedRegions(false));
    EXPECT_TRUE(toasted("Joined 2 shapes"));
    EXPECT_EQ(editor().annotations().size(), 1u);
    EXPECT_EQ(combineBodies().back().at("mode"), "combine");
    EXPECT_EQ(labelText(), "Click the areas to add together");
}

}  // namespace
}  // namespace quillory::tender_testing

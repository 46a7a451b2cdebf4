#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include "engine/async/clock.h"
#include "vondi_common/models/symbol_count_result.h"

#include <functional>
#include <set>

namespace quillory::mark_editor_test {
namespace {

using vondi::FreeformAnnotation;
using Marks = std::vector<AnnotationPtr>;

std::vector<MarkPoint> square(MarkPoint c, double half = 0.01) {
    return {{c.x - half, c.y - half}, {c.x + half, c.y - half}, {c.x + half, c.y + half}, {c.x - half, c.y + half}};
}

TracedRegion region(std::vector<MarkPoint> points, std::string layer = {}) {
    TracedRegion r;
    r.polylineIndex = 4;
    r.points = std::move(points);
    r.layer = std::move(layer);
    return r;
}

vondi::SymbolInstance symbol(MarkPoint centre, std::string nearby = {}) {
    vondi::SymbolInstance s;
    s.ring = square(centre);
    s.symbolNearby = std::move(nearby);
    return s;
}

// One adder call per row, on a page holding marks "a" and "b" with a pending
// pick; what the list, the history and the callbacks hold after it.
struct AdderCase {
    const char* name;
    std::optional<std::string> layer;
    std::vector<std::string> combinePicks;
    std::function<Marks(PdfMeasurementEditorController&)> add;
    // Each new mark's label and written metadata, in the order returned.
    std::vector<std::pair<std::optional<std::string>, std::string>> marks;
    Effects effects;
    // The list's ids after the call, "new" for each added mark.
    std::vector<std::string> ids;
    std::vector<std::size_t> filed;
    // Compared when set; only without a layer colour can the palette move.
    std::optional<bool> paletteMoved;
    std::function<void(const Marks&)> check;
};

TEST(MarkEditorToolMarks, EachAdderIsOneStepSelectingItsLastMark) {
    PageSpace space;
    space.index = 3;
    space.points = {{1.02, -0.01}, {0.5, 0.5}, {0.2, 0.6}};
    space.holes = {{{1.5, 0.5}, {0.3, 0.4}, {0.3, 0.5}}};
    space.areaM2 = 12.5;
    space.exactVertices = true;
    space.backedFraction = 0.5;
    space.labels = {"Bed 1", "Wardrobe"};
    PageSpace thin = space;
    thin.points.pop_back();

    OutlinedCornersResult outline;
    outline.points = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}};
    outline.corners = {PlacedOutlineCorner{"vertex"}, PlacedOutlineCorner{}, PlacedOutlineCorner{"vertex"}};
    outline.sides = {OutlineSide{true}, OutlineSide{false}};
    outline.alongInkFraction = 0.75;

    FrameRun run;
    run.members = {FrameMember{{{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.2}, {0.1, 0.2}}, 1200, "", "c1"},
                   FrameMember{{{0.1, 0.3}, {0.3, 0.3}}, 0, "", ""},
                   FrameMember{{{0.1, 0.5}, {0.3, 0.5}, {0.3, 0.6}}, 0, "J1", ""}};

    TracedRegion traced = region({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}}, "Slab");
    traced.gapClosedMM = 20;
    traced.edges = {TracedRegionEdge{true, false, false, 0}, TracedRegionEdge{false, true, false, 900},
                    TracedRegionEdge{false, false, true, 0}};
    traced.holes = {{{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}}};
    traced.curves = {vondi::TracedRegionCurveOp{"moveto", {0.1, 0.1}, std::nullopt, std::nullopt}};
    TracedRegion derived = region({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}});
    derived.derived = true;
    TracedRegion notANumber = region({{0.1, 0.1}, {kNaN, 0.1}, {0.4, 0.4}});

    const Effects step{1, 1, 1, 0};
    const Effects none{0, 0, 0, 0};
    const std::vector<std::string> kept{"a", "b"};
    const std::string square1 = R"({"type":"polygon","tracedPolylineIndex":4})";

    const std::vector<AdderCase> cases = {
        {"a space of two points", std::nullopt, {}, [&](auto& c) { return Marks{c.addPageSpace(thin)}; }, {}, none,
         kept, {}, false, nullptr},
        {"a space with labels and holes", "Walls", {}, [&](auto& c) { return Marks{c.addPageSpace(space)}; },
         {{"Bed 1",
           R"({"type":"polygon","holes":[[{"x":1.5,"y":0.5},{"x":0.3,"y":0.4},{"x":0.3,"y":0.5}]],)"
           R"("pageSpace":{"index":3,"areaM2":12.5,"exactVertices":true,"backedFraction":0.5,)"
           R"("labels":["Bed 1","Wardrobe"]},"layer":"Walls"})"}},
         step, {"a", "b", "new"}, {1}, std::nullopt,
         [](const Marks& m) { EXPECT_EQ(pointsOf(m[0]).front(), (MarkPoint{1, 0})); }},
        {"an outline from corners", std::nullopt, {}, [&](auto& c) { return Marks{c.addOutlinedCorners(outline)}; },
         {{std::nullopt,
           R"({"type":"polygon","cornerOutline":{"corners":3,"onDrawnCorners":2,"alongInkFraction":0.75,)"
           R"("sidesAlongInk":1,"sides":2}})"}},
         step, {"a", "b", "new"}, {}, false, nullptr},
        {"a framing run", std::nullopt, {}, [&](auto& c) { return c.addFramedRun(run, "Joist"); },
         {{"Joist \u00d72",
           R"({"type":"frameMember","layer":"Joist","measurement":"Joist","countIndex":1,"countTotal":2,)"
           R"("pieces":[{"kind":"line","from":"recovered","start":[0.1,0.15000000000000002],"end":[0.3,0.15000000000000002]}],)"
           R"("memberLengthMM":1200.0,"componentId":"c1"})"},
          {std::nullopt,
           R"({"type":"frameMember","layer":"Joist","measurement":"Joist","countIndex":2,"countTotal":2,)"
           R"("symbolNearby":"J1"})"}},
         step, {"a", "b", "new", "new"}, {}, true, nullptr},
        {"counted symbols in reading order", std::nullopt, {},
         [&](auto& c) {
             return c.addCountedSymbols({symbol({0.5, 0.3}), symbol({0.2, 0.305}, "WC"), symbol({0.1, 0.6})},
                                        "sym-1", "Basin", 9);
         },
         {{std::nullopt,
           R"({"type":"symbolCount","layer":"Basin","symbolIdentity":"sym-1","countIndex":1,"countTotal":3,)"
           R"("symbolNearby":"WC"})"},
          {"Basin \u00d73",
           R"({"type":"symbolCount","layer":"Basin","symbolIdentity":"sym-1","countIndex":2,"countTotal":3})"},
          {std::nullopt,
           R"({"type":"symbolCount","layer":"Basin","symbolIdentity":"sym-1","countIndex":3,"countTotal":3})"}},
         step, {"a", "b", "new", "new", "new"}, {}, true,
         [](const Marks& m) {
             const std::vector<double> firstX{0.19, 0.49, 0.09};
             for (std::size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(pointsOf(m[i]).front().x, firstX[i], 1e-12);
         }},
        {"a traced region", "Walls", {}, [&](auto& c) { return Marks{c.addTracedRegion(traced)}; },
         {{"Slab",
           R"({"type":"polygon","tracedPolylineIndex":4,"gapClosedMM":20.0,"edgeFit":["ink","opening","added"],)"
           R"("holes":[[{"x":0.2,"y":0.2},{"x":0.3,"y":0.2},{"x":0.3,"y":0.3}]],)"
           R"("openings":[{"edge":1,"widthMM":900.0}],"curves":[{"kind":"moveto","x":0.1,"y":0.1}],"layer":"Walls"})"}},
         step, {"a", "b", "new"}, {1}, std::nullopt, nullptr},
        {"a region with a point that is no number", std::nullopt, {},
         [&](auto& c) { return Marks{c.addTracedRegion(notANumber)}; }, {}, none, kept, {}, false, nullptr},
        {"three regions, one of two points", std::nullopt, {},
         [&](auto& c) {
             return c.addTracedRegions({region(square({0.2, 0.2})), region({{0.1, 0.1}, {0.2, 0.2}}), derived});
         },
         {{std::nullopt, square1}, {std::nullopt, R"({"type":"polygon","derivedBoundary":true})"}}, step,
         {"a", "b", "new", "new"}, {2}, true, nullptr},
        {"combining one region in place of two picks", std::nullopt, {"b", "a"},
         [&](auto& c) { return c.replaceWithCombined({region(square({0.2, 0.2}))}, std::string("Given")); },
         {{"B", square1}}, {2, 1, 1, 0}, {"new"}, {}, true, nullptr},
        {"combining two regions groups them", std::nullopt, {},
         [&](auto& c) {
             return c.replaceWithCombined({region(square({0.2, 0.2})), region(square({0.5, 0.5}))},
                                          std::string("Floor"));
         },
         {}, {2, 1, 1, 0}, {"a", "b", "new", "new"}, {}, true,
         [](const Marks& m) {
             ASSERT_EQ(m.size(), 2u);
             const std::string group = m[0]->metadata.value("group", std::string());
             EXPECT_EQ(group, "combined_1767225600000000");
             EXPECT_EQ(m[1]->metadata.value("group", std::string()), group);
             EXPECT_EQ(m[1]->label, "Floor");
         }},
        {"combining nothing keeps the picks", std::nullopt, {"a"},
         [&](auto& c) { return c.replaceWithCombined({region({{0.1, 0.1}, {0.2, 0.2}})}); }, {}, none, kept, {},
         false, [](const Marks&) {}},
    };
    for (const AdderCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ScopedVirtualClock clock;
        Editor e;
        if (c.layer) e.layer.layer = c.layer;
        auto b = line("b", {0, 0}, {0.1, 0.1});
        b->label = "B";
        e.start({line("a", {0, 0}, {0.1, 0.1}), b});
        e->pageSize = {600, 800};
        for (const std::string& id : c.combinePicks) e->toggleCombinePick(id);
        e->setPendingPick(MarkPoint{0.5, 0.5});
        const std::uint32_t colour = e->drawColor();
        e.log.clear();

        Marks made = c.add(e.editor);
        std::erase(made, nullptr);
        EXPECT_EQ(e.effects(), c.effects);
        std::vector<std::string> ids;
        for (const AnnotationPtr& m : e->annotations()) ids.push_back(m->id.starts_with("annotation_") ? "new" : m->id);
        EXPECT_EQ(ids, c.ids);
        std::vector<std::size_t> filed;
        for (const Marks& call : e.awaiting) filed.push_back(call.size());
        EXPECT_EQ(filed, c.filed);
        EXPECT_TRUE(e.settled.empty());
        if (c.paletteMoved) EXPECT_EQ(e->drawColor() != colour, *c.paletteMoved);
        if (c.check) c.check(made);
        if (made.empty()) {
            EXPECT_TRUE(e->pendingPick().has_value());
            EXPECT_EQ(e->combinePicks(), c.combinePicks);
            continue;
        }
        EXPECT_EQ(e->selectedAnnotation(), e->annotations().back());
        EXPECT_EQ(made.back(), e->annotations().back());
        EXPECT_FALSE(e->pendingPick().has_value());
        EXPECT_TRUE(e->combinePicks().empty());
        if (!c.marks.empty()) {
            ASSERT_EQ(made.size(), c.marks.size());
            for (std::size_t i = 0; i < made.size(); ++i) {
                EXPECT_EQ(made[i]->label, c.marks[i].first);
                EXPECT_EQ(made[i]->metadata.dump(), c.marks[i].second);
                EXPECT_EQ(made[i]->referenceSize, (vondi::MarkSize{600, 800}));
                EXPECT_TRUE(dynamic_cast<const FreeformAnnotation&>(*made[i]).isClosed);
            }
        }
        std::set<std::string> distinct;
        for (const AnnotationPtr& m : made) distinct.insert(m->id);
        EXPECT_EQ(distinct.size(), made.size());
        e->undo();
        EXPECT_EQ(idsOf(e->annotations()), kept);
    }
}

// The row rule chains: 0.008 apart three times, with x falling, each pair
// compares one way and the three in a cycle. The order must stay a
// permutation of the reply whatever the comparator says.
TEST(MarkEditorToolMarks, ReadingOrderSurvivesACycleOfRows) {
    Editor e;
    e.start({});
    const Marks made = e->addCountedSymbols(
        {symbol({0.5, 0.3}), symbol({0.4, 0.308}), symbol({0.3, 0.316}), symbol({0.9, 0.1})}, "s", "Lamp", 0);
    ASSERT_EQ(made.size(), 4u);
    std::set<double> xs;
    for (const AnnotationPtr& m : made) xs.insert(pointsOf(m).front().x);
    EXPECT_EQ(xs.size(), 4u);
    EXPECT_EQ(made[0]->label, std::nullopt);
    EXPECT_NEAR(pointsOf(made[0]).front().x, 0.89, 1e-12);
    int labelled = 0;
    for (const AnnotationPtr& m : made) labelled += m->label == std::optional<std::string>("Lamp \u00d74");
    EXPECT_EQ(labelled, 1);
}

}  // namespace
}  // namespace quillory::mark_editor_test

#include "app/models/drawing_tool_replies.h"
#include "app/models/tests/record_read_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace quillory;
using namespace quillory::model_testing;
using vondi::Json;
using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

TEST(PageFrame, ReadsRunsPickAndMessage) {
    PageFrame full;
    full.runs = {FrameRun{.layer = "A-FRAME"}};
    full.picked = 0;
    full.message = "1 run";
    const auto picked = [](std::int64_t index) {
        PageFrame frame;
        frame.picked = index;
        return frame;
    };
    expectReadings<PageFrame>({
        {R"({"runs":[{"layer":" A-FRAME "}],"picked":0,"message":"  1 run ","success":true,"memberCount":4,
             "totalLengthMM":2400,"scaleDenominator":50})",
         full},
        {R"({})", picked(-1)},
        {R"({"runs":null,"picked":null,"message":null,"success":null,"memberCount":null})", picked(-1)},
        {R"({"picked":1.7})", picked(1)},
        {R"({"picked":-0.5})", picked(0)},
        {R"({"picked":1e300})", formatError},
        {R"({"picked":"1"})", typeError},
        {R"({"runs":[1]})", typeError},
        {R"({"runs":{}})", typeError},
        {R"({"success":"yes"})", typeError},
        {R"({"totalLengthMM":"2400"})", typeError},
        {R"({"message":3})", typeError},
    });
}

TEST(FrameRun, ReadsMembersWitnessesAndCheckedKeys) {
    FrameRun full{.layer = "A-FRAME", .totalLengthMm = 2400, .spacingMm = 600, .witnesses = {"W1", "studs"},
                  .name = "Studs"};
    full.members = {FrameMember{}};
    FrameRun witnessed;
    witnessed.witnesses = {"W1"};
    expectReadings<FrameRun>({
        {R"({"members":[{}],"layer":"A-FRAME","total_length_mm":2400,"spacing_mm":600,
             "witnesses":[" W1 ",7,"studs"],"name":" Studs ","class_id":"c","identity":"i","drawn_as":"line",
             "count":4,"shares_ink_with":[1,2.5]})",
         full},
        {R"({"members":null,"layer":null,"witnesses":null,"name":null,"shares_ink_with":null})", FrameRun{}},
        {R"({"witnesses":["  "," W1 ",null]})", witnessed},
        {R"({"witnesses":"W1"})", typeError},
        {R"({"members":["m"]})", typeError},
        {R"({"shares_ink_with":["a"]})", typeError},
        {R"({"shares_ink_with":3})", typeError},
        {R"({"class_id":1})", typeError},
        {R"({"count":"4"})", typeError},
        {R"({"spacing_mm":"600"})", typeError},
    });
}

TEST(FrameRun, TitleFallsBackFromNameToWitnessToLayer) {
    const std::pair<const char*, const char*> titles[] = {
        {R"({"name":"Studs","witnesses":["W1"],"layer":"A"})", "Studs"},
        {R"({"name":"  ","witnesses":["  "," W1 "],"layer":"A"})", "W1"},
        {R"({"layer":" A-FRAME "})", "A-FRAME"},
        {R"({})", "Run of member"},
        {R"({"name":"","witnesses":[],"layer":" "})", "Run of member"},
    };
    for (const auto& [json, title] : titles) EXPECT_EQ(FrameRun::fromJson(Json::parse(json)).title(), title) << json;
}

TEST(FrameMember, ReadsEveryRingEntryAsAPoint) {
    FrameMember full{.ring = {{0.25, 0.5}, {0, 0}, {2, 0}, {0, 0}}, .lengthMm = 2400, .nearby = "wall",
                     .componentId = "c1"};
    const auto ring = [](std::vector<MarkPoint> points) {
        FrameMember member;
        member.ring = std::move(points);
        return member;
    };
    expectReadings<FrameMember>({
        {R"({"ring":[[0.25,0.5,9],"x",{"x":2},[1]],"length_mm":2400,"nearby":" wall ","component_id":" c1 ",
             "point":[0.1,0.2],"thickness_mm":45})",
         full},
        {R"({"ring":[null,true,{"y":3}]})", ring({{0, 0}, {0, 0}, {0, 3}})},
        {R"({"ring":null,"length_mm":null,"nearby":null,"component_id":null,"point":null})", FrameMember{}},
        {R"({"point":"here"})", FrameMember{}},
        {R"({"ring":[[1,"x"]]})", typeError},
        {R"({"ring":[{"x":"1"}]})", typeError},
        {R"({"ring":{"x":1}})", typeError},
        {R"({"point":[1,"x"]})", typeError},
        {R"({"point":{"y":false}})", typeError},
        {R"({"thickness_mm":"45"})", typeError},
        {R"({"nearby":1})", typeError},
    });
}

TEST(OutlinedCornersResult, ReadsPointsCornersAndSides) {
    OutlinedCornersResult full;
    full.success = true;
    full.points = {{0.5, 0}, {0, 0.25}};
    full.corners = {PlacedOutlineCorner{"vertex"}, PlacedOutlineCorner{"none"}};
    full.sides = {OutlineSide{true}, OutlineSide{false}};
    full.areaM2 = 12.5;
    full.alongInkFraction = 0.75;
    full.message = " snapped ";
    OutlinedCornersResult oneCorner;
    oneCorner.corners = {PlacedOutlineCorner{"edge"}};
    expectReadings<OutlinedCornersResult>({
        {R"({"success":true,"points":[{"x":0.5},[1,2],"p",{"y":0.25}],
             "corners":[{"kind":"vertex","point":{"x":0.5},"movedMM":1.5,"alternatives":[{"x":1},2]},{}],
             "sides":[{"alongInk":true,"from":0,"to":1.5,"bends":[{"x":0.1},"b"]},3,{}],
             "areaM2":12.5,"alongInkFraction":0.75,"message":" snapped ","lengthM":14,"scaleDenominator":100,
             "geometrySource":"ink"})",
         full},
        {R"({})", OutlinedCornersResult{}},
        {R"({"success":null,"points":null,"corners":null,"sides":null,"message":null,"lengthM":null})",
         OutlinedCornersResult{}},
        {R"({"corners":["x",{"kind":"edge"}]})", oneCorner},
        {R"({"corners":[{"kind":null,"point":"here"}]})",
         [] {
             OutlinedCornersResult r;
             r.corners = {PlacedOutlineCorner{}};
             return r;
         }()},
        {R"({"success":"true"})", typeError},
        {R"({"points":{"x":1}})", typeError},
        {R"({"points":[{"x":"1"}]})", typeError},
        {R"({"corners":{}})", typeError},
        {R"({"corners":[{"kind":1}]})", typeError},
        {R"({"corners":[{"point":{"x":"1"}}]})", typeError},
        {R"({"corners":[{"movedMM":"1"}]})", typeError},
        {R"({"corners":[{"alternatives":"x"}]})", typeError},
        {R"({"sides":[{"alongInk":1}]})", typeError},
        {R"({"sides":[{"from":"1"}]})", typeError},
        {R"({"sides":[{"to":1e300}]})", formatError},
        {R"({"sides":[{"bends":[{"y":[]}]}]})", typeError},
        {R"({"lengthM":"14"})", typeError},
        {R"({"geometrySource":1})", typeError},
    });
}

TEST(OutlinedCornersResult, CountsTheCornersOnDrawnCorners) {
    const auto result = OutlinedCornersResult::fromJson(
        Json::parse(R"({"corners":[{"kind":"vertex"},{"kind":"edge"},{},{"kind":"vertex"},{"kind":"Vertex"}]})"));
    EXPECT_EQ(result.cornersOnDrawnCorners(), 2u);
    EXPECT_FALSE(result.corners[2].onDrawnCorner());
    EXPECT_EQ(result.corners[2].kind, "none");
}

TEST(SheetScale, ReadsTheScaleAndCountsRegions) {
    SheetScale full{.found = true, .scaleDenominator = 100, .paperFormat = "A1", .regions = 2, .message = "1:100"};
    const auto regions = [](std::size_t count) {
        SheetScale scale;
        scale.regions = count;
        return scale;
    };
    expectReadings<SheetScale>({
        {R"({"found":true,"scaleDenominator":100,"paperFormat":"A1","message":"1:100","scaleConfidence":0.9,
             "verdict":"printed","explanation":"title block","pageWidth":841,"pageHeight":594,
             "regions":[{"scaleDenominator":50,"scaleConfidence":0.5,"verdict":"v","explanation":"e",
             "region":[0,0,0.5,0.5]},{}]})",
         full},
        {R"({})", SheetScale{}},
        {R"({"found":null,"paperFormat":null,"regions":null})", SheetScale{}},
        {R"({"found":"true"})", SheetScale{}},
        {R"({"found":1})", SheetScale{}},
        {R"({"regions":[{"region":[1,2,3,4,5]}]})", regions(1)},
        {R"({"regions":[{"region":[1,2]}]})", regions(1)},
        {R"({"regions":[{"region":[null,1,null,3]}]})", regions(1)},
        {R"({"regions":[{"region":[1,"x",3,4]}]})", typeError},
        {R"({"regions":[{"region":"x"}]})", typeError},
        {R"({"regions":[1]})", typeError},
        {R"({"regions":[{"verdict":1}]})", typeError},
        {R"({"regions":[{"scaleDenominator":"50"}]})", typeError},
        {R"({"paperFormat":3})", typeError},
        {R"({"scaleDenominator":"100"})", typeError},
        {R"({"explanation":false})", typeError},
    });
}

TEST(DrawingCandidate, KindsAndTitles) {
    EXPECT_EQ(candidateKindLabel(CandidateKind::wall), "Wall");
    EXPECT_EQ(candidateKindLabel(CandidateKind::opening), "Opening");
    EXPECT_EQ(candidateKindLabel(CandidateKind::space), "Room");
    for (CandidateKind kind : {CandidateKind::wall, CandidateKind::opening, CandidateKind::space}) {
        EXPECT_EQ(candidateKindFromWire(candidateKindWire(kind)), kind);
    }

    const std::pair<const char*, const char*> titles[] = {
        {R"({"id":"s","kind":"space","labels":["Kitchen","K1"],"lettering":["12 m2"]})", "Kitchen"},
        {R"({"id":"s","kind":"space","lettering":["12 m2"]})", "Room"},
        {R"({"id":"w","kind":"wall","labels":["Party wall"],"lettering":["W3"]})", "W3"},
        {R"({"id":"w","kind":"wall","labels":["Party wall"]})", "Wall"},
        {R"({"id":"o","kind":"opening","openingKind":"door"})", "door"},
        {R"({"id":"o","kind":"opening","openingKind":"door","lettering":["D2"]})", "D2"},
        {R"({"id":"o","kind":"opening"})", "Opening"},
        {R"({"id":"w","kind":"wall","openingKind":"door"})", "Wall"},
    };
    for (const auto& [json, title] : titles) EXPECT_EQ(DrawingCandidate::fromJson(Json::parse(json)).title(), title) << json;

    try {
        DrawingCandidate::fromJson(Json::parse(R"({"id":"c","kind":"door"})"));
        ADD_FAILURE() << "an unknown kind was read";
    } catch (const vondi::FormatException& e) {
        EXPECT_STREQ(e.what(), "Unknown candidate kind: door");
    }
    EXPECT_THROW(DrawingCandidate::fromJson(Json::parse(R"({"id":"c","kind":"wall","openingKind":1})")),
                 vondi::TypeError);
}

TEST(PageSpace, NameIsTheFirstLabel) {
    EXPECT_EQ(PageSpace::fromJson(Json::parse(R"({"labels":["","Kitchen","K1"]})")).name(), "Kitchen");
    EXPECT_EQ(PageSpace::fromJson(Json::parse(R"({"labels":[]})")).name(), "");
    EXPECT_EQ(PageSpace::fromJson(Json::object()).name(), "");
}

using Ring = std::vector<MarkPoint>;

DrawingCandidate wallAlong(std::string id, Ring chain, double thicknessMM = 0) {
    DrawingCandidate wall{.id = std::move(id), .kind = CandidateKind::wall, .chain = std::move(chain)};
    wall.thicknessMM = thicknessMM;
    return wall;
}

DrawingCandidate openingAt(std::string id, std::optional<MarkPoint> point) {
    DrawingCandidate opening{.id = std::move(id), .kind = CandidateKind::opening};
    opening.point = point;
    return opening;
}

DrawingCandidate spaceOf(std::string id, Ring ring, double areaM2, std::vector<Ring> holes = {}) {
    DrawingCandidate space{.id = std::move(id), .kind = CandidateKind::space, .ring = std::move(ring)};
    space.holes = std::move(holes);
    space.areaM2 = areaM2;
    return space;
}

Ring square(double left, double top, double side) {
    return {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
}

// Page units equal fractions on this page, so the figures below read as units.
constexpr MarkSize kUnitPage{1, 1};
const auto kNoThickness = [](double) { return 0.0; };

TEST(DrawingCandidatesResult, ReadsPageAndRefusesWhatIsNotAnObject) {
    DrawingCandidatesResult empty;
    empty.pageNumber = 3;
    DrawingCandidatesResult chained = empty;
    chained.chains = {DrawingChain{"c1", {{0.1, 0.2}, {0.3, 0.4}}}};
    expectReadings<DrawingCandidatesResult>({
        {R"({"pageNumber":3})", empty},
        {R"({"pageNumber":3.8,"scaleNote":null,"candidates":null})", empty},
        {R"({"pageNumber":3,"chains":[{"id":"c1","points":[[0.1,0.2],[0.3,0.4]],"lengthM":2}]})", chained},
        {R"({"candidates":[]})", typeError},
        {R"({"pageNumber":null})", typeError},
        {R"({"pageNumber":"3"})", typeError},
        {R"({"pageNumber":3,"candidates":[5]})", typeError},
        {R"({"pageNumber":3,"chains":["c1"]})", typeError},
        {R"({"pageNumber":3,"chains":[{"points":[]}]})", typeError},
        {R"({"pageNumber":3,"chains":[{"id":"c1","thicknessM":"0.1"}]})", typeError},
        {R"({"pageNumber":3,"sheetKind":4})", typeError},
        {R"({"pageNumber":3,"candidates":[{"id":"d1","kind":"door"}]})", formatError},
    });
    try {
        DrawingCandidate::fromJson(Json::parse(R"({"id":"d1","kind":"door"})"));
        ADD_FAILURE() << "a door was read";
    } catch (const vondi::FormatException& error) {
        EXPECT_STREQ(error.what(), "Unknown candidate kind: door");
    }
}

TEST(DrawingCandidate, ReadsPolylinesPointSidesAndNames) {
    DrawingCandidate wall = wallAlong("w1", {{0.1, 0.2}, {0.4, 0.5}}, 90);
    wall.holes = {{{0, 0}, {1, 1}}, {}};
    wall.penClass = 2;
    wall.lettering = {"W1"};
    wall.sides = {CandidateSide{true, {"Kitchen"}, 2.5}, CandidateSide{}};
    wall.external = true;
    const DrawingCandidate bare{.id = "o1", .kind = CandidateKind::opening};
    DrawingCandidate placed = bare;
    placed.point = MarkPoint{0.25, 0.5};
    expectReadings<DrawingCandidate>({
        {R"({"id":"w1","kind":"wall","chain":[[0.1,0.2],[0.3],5,{"x":1,"y":1},[0.4,0.5,9]],
             "holes":[[[0,0],[1,1]],null],"thicknessMM":90,"penClass":2.7,"lettering":["","W1",3],"layers":[1,"A"],
             "sides":[{"outside":true,"names":["Kitchen",""],"faceLengthM":2.5,"spaceId":"s1"},{}],
             "external":true,"confidence":"high"})",
         wall},
        {R"({"id":"o1","kind":"opening","point":[0.25]})", bare},
        {R"({"id":"o1","kind":"opening","point":{"x":0.25,"y":0.5}})", bare},
        {R"({"id":"o1","kind":"opening","point":[0.25,0.5,1]})", placed},
        {R"({"id":"o1","kind":"opening","point":["0.25",0.5]})", typeError},
        {R"({"id":"w1","kind":"wall","chain":[["a",1]]})", typeError},
        {R"({"id":"w1","kind":"wall","chain":{}})", typeError},
        {R"({"id":"w1","kind":"wall","holes":[5]})", typeError},
        {R"({"id":"w1","kind":"wall","sides":[1]})", typeError},
        {R"({"id":"w1","kind":"wall","sides":[{"spaceId":1}]})", typeError},
        {R"({"id":"w1","kind":"wall","layers":"A"})", typeError},
        {R"({"id":"w1","kind":"wall","confidence":0.9})", typeError},
        {R"({"id":"w1","kind":"wall","penClass":"2"})", typeError},
        {R"({"kind":"wall"})", typeError},
    });
    EXPECT_EQ(candidateKindText(CandidateKind::wall), "CandidateKind.wall");
    EXPECT_EQ(candidateKindText(CandidateKind::space), "CandidateKind.space");
    EXPECT_EQ(snapKindText(SnapKind::vertex), "SnapKind.vertex");
    EXPECT_EQ(snapKindText(SnapKind::none), "SnapKind.none");
}

TEST(DrawingCandidatesResult, CandidateAtPrefersOpeningsThenWallsThenTheSmallestSpace) {
    const auto sixUnits = [](double) { return 6.0; };
    const Ring line50{{10, 50}, {90, 50}};
    const Ring line40{{10, 40}, {90, 40}};
    struct Case {
        const char* what;
        std::vector<DrawingCandidate> candidates;
        MarkPoint pointer;
        std::function<double(double)> thicknessPx;
        std::optional<std::string> chosen;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"half the thickness widens a wall", {wallAlong("w", line50, 90)}, {50, 64}, sixUnits, "w"},
        {"beyond the reach", {wallAlong("w", line50, 90)}, {50, 66}, sixUnits, std::nullopt},
        {"exactly the reach", {wallAlong("w", line50)}, {50, 62}, kNoThickness, "w"},
        {"wall then opening", {wallAlong("w", line50), openingAt("o", MarkPoint{50, 40})}, {50, 45}, kNoThickness, "o"},
        {"opening then wall", {openingAt("o", MarkPoint{50, 40}), wallAlong("w", line50)}, {50, 45}, kNoThickness, "o"},
        {"two walls at one distance", {wallAlong("a", line50), wallAlong("b", line40)}, {50, 45}, kNoThickness, "a"},
        {"the nearer wall", {wallAlong("a", line50), wallAlong("b", line40)}, {50, 44}, kNoThickness, "b"},
        {"an opening without a point", {openingAt("o", std::nullopt)}, {0, 0}, kNoThickness, std::nullopt},
        {"walls before spaces", {spaceOf("s", square(0, 0, 100), 9), wallAlong("w", line50)}, {50, 55}, kNoThickness, "w"},
        {"nested spaces", {spaceOf("outer", square(0, 0, 100), 100), spaceOf("inner", square(40, 40, 20), 4)},
         {50, 50}, kNoThickness, "inner"},
        {"equal spaces", {spaceOf("a", square(0, 0, 100), 4), spaceOf("b", square(0, 0, 100), 4)}, {50, 50},
         kNoThickness, "a"},
        {"in a hole", {spaceOf("s", square(0, 0, 100), 100, {square(40, 40, 20)})}, {50, 50}, kNoThickness,
         std::nullopt},
        {"a space of two points", {spaceOf("s", {{0, 0}, {100, 100}}, 1)}, {50, 50}, kNoThickness, std::nullopt},
        {"a pointer that is no number", {wallAlong("w", line50), spaceOf("s", square(0, 0, 100), 1)}, {nan, 50},
         kNoThickness, std::nullopt},
        {"a thickness that is no number", {wallAlong("w", line50)}, {50, 50}, [nan](double) { return nan; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        DrawingCandidatesResult result;
        result.candidates = c.candidates;
        const DrawingCandidate* chosen = result.candidateAt(c.pointer, kUnitPage, c.thicknessPx);
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.chosen) << c.what;
    }
}

TEST(DrawingCandidate, DistancesScaleByThePageSize) {
    const DrawingCandidate opening = openingAt("o", MarkPoint{0.5, 0.5});
    EXPECT_NEAR(opening.distanceTo({0.55, 0.5}, {200, 100}), 10, 1e-9);
    EXPECT_NEAR(opening.distanceTo({0.5, 0.55}, {200, 100}), 5, 1e-9);
    const DrawingCandidate wall = wallAlong("w", {{0, 0}, {1, 0}});
    EXPECT_DOUBLE_EQ(wall.distanceTo({0.5, 0.1}, {10, 50}, 2), 3);
    EXPECT_DOUBLE_EQ(wall.distanceTo({0.5, 0.1}, {10, 50}, 9), 0);
    EXPECT_DOUBLE_EQ(wallAlong("dot", {{0.5, 0.5}}).distanceTo({0.5, 0.6}, {10, 10}), 1);
    EXPECT_TRUE(std::isinf(wallAlong("none", {}).distanceTo({0.5, 0.6}, {10, 10})));
    const DrawingCandidate space = spaceOf("s", square(0.2, 0.2, 0.2), 1);
    EXPECT_DOUBLE_EQ(space.distanceTo({0.3, 0.3}, {10, 10}), 0);
    // Outside, the outline is closed by its first point: the left side counts.
    EXPECT_DOUBLE_EQ(space.distanceTo({0.1, 0.3}, {10, 10}), 1);
}

TEST(CandidateSnapping, VerticesWinOverEdgesWithinTheReach) {
    struct Case {
        const char* what;
        std::vector<DrawingCandidate> candidates;
        std::vector<DrawingChain> chains;
        MarkPoint pointer;
        std::optional<CandidateSnap> snap;
    };
    const Case cases[] = {
        {"a vertex 3 away beats a segment 1 away",
         {wallAlong("a", {{20, 20}, {80, 20}}), wallAlong("b", {{0, 24}, {100, 24}})}, {}, {20, 23},
         CandidateSnap{SnapKind::vertex, {20, 20}}},
        {"exactly 12 snaps", {wallAlong("w", {{0, 0}, {100, 0}})}, {}, {50, 12}, CandidateSnap{SnapKind::edge, {50, 0}}},
        {"12.01 does not", {wallAlong("w", {{0, 0}, {100, 0}})}, {}, {50, 12.01}, std::nullopt},
        {"a space's closing side", {spaceOf("s", square(0, 0, 100), 1)}, {}, {-5, 50}, CandidateSnap{SnapKind::edge, {0, 50}}},
        {"a joined chain", {}, {DrawingChain{"c", {{0, 0}, {0, 100}}}}, {3, 100}, CandidateSnap{SnapKind::vertex, {0, 100}}},
        {"a tie goes to the later line", {wallAlong("a", {{0, 0}, {100, 0}}), wallAlong("b", {{0, 10}, {100, 10}})}, {},
         {50, 5}, CandidateSnap{SnapKind::edge, {50, 10}}},
        {"openings and one-point walls are no lines", {openingAt("o", MarkPoint{50, 50}), wallAlong("w", {{50, 52}})},
         {}, {50, 50}, std::nullopt},
    };
    for (const Case& c : cases) {
        DrawingCandidatesResult result;
        result.candidates = c.candidates;
        result.chains = c.chains;
        EXPECT_EQ(CandidateSnapping::snapTo(result, c.pointer, kUnitPage), c.snap) << c.what;
    }
}

TEST(DrawingCandidatesResult, CountsAndFindsById) {
    DrawingCandidatesResult result;
    EXPECT_TRUE(result.isEmpty());
    result.chains = {DrawingChain{"c", {}}};
    EXPECT_FALSE(result.isEmpty());
    result.candidates = {wallAlong("", {}), wallAlong("w", {}), openingAt("w", std::nullopt)};
    EXPECT_EQ(result.count(CandidateKind::wall), 2u);
    EXPECT_EQ(result.count(CandidateKind::space), 0u);
    EXPECT_EQ(result.byId(""), nullptr);
    EXPECT_EQ(result.byId("w"), &result.candidates[1]);
    EXPECT_EQ(result.byId("x"), nullptr);
}

TEST(PageSpacesResult, ReadsCellsSkippingWhatIsNotAnObject) {
    PageSpace kitchen;
    kitchen.index = 2;
    kitchen.points = {{0.1, 0.2}, {0, 0}};
    kitchen.holes = {{{0.5, 0.5}}, {}};
    kitchen.labelPoint = {0.3, 0};
    kitchen.labels = {"Kitchen"};
    kitchen.exactVertices = true;
    PageSpacesResult spaces;
    spaces.spaces = {kitchen};
    spaces.message = "1 room";
    expectReadings<PageSpacesResult>({
        {R"({"cells":[5,{"index":2.6,"points":[{"x":0.1,"y":0.2},[0.3,0.3],{}],"holes":[[{"x":0.5,"y":0.5}],[],7],
             "x":0.3,"labels":["","Kitchen",4],"exactVertices":true},"x"],"message":"1 room","totalAreaM2":12,
             "geometrySource":"vector"})",
         spaces},
        {R"({"success":true})", PageSpacesResult{.success = true}},
        {R"({"cells":{}})", typeError},
        {R"({"geometrySource":1})", typeError},
        {R"({"cells":[{"fillColour":3}]})", typeError},
        {R"({"cells":[{"holes":[[{"x":"0"}]]}]})", typeError},
        {R"({"cells":[{"backedFraction":"1"}]})", typeError},
    });
}

TEST(PageSpacesResult, SpaceAtGivesTheSmallestHoldingSpace) {
    const auto space = [](std::int64_t index, Ring ring, double area, std::vector<Ring> holes = {}) {
        PageSpace out;
        out.index = index;
        out.points = std::move(ring);
        out.holes = std::move(holes);
        out.areaM2 = area;
        return out;
    };
    struct Case {
        const char* what;
        std::vector<PageSpace> spaces;
        MarkPoint point;
        std::optional<std::int64_t> index;
    };
    const Case cases[] = {
        {"nested", {space(0, square(0, 0, 1), 100), space(1, square(0.4, 0.4, 0.2), 4)}, {0.5, 0.5}, 1},
        {"outside the inner", {space(0, square(0, 0, 1), 100), space(1, square(0.4, 0.4, 0.2), 4)}, {0.1, 0.1}, 0},
        {"in the outer's hole", {space(0, square(0, 0, 1), 100, {square(0.4, 0.4, 0.2)})}, {0.5, 0.5}, std::nullopt},
        {"equal areas", {space(0, square(0, 0, 1), 4), space(1, square(0, 0, 1), 4)}, {0.5, 0.5}, 0},
        {"a ring of two points", {space(0, {{0, 0}, {1, 1}}, 1)}, {0.5, 0.5}, std::nullopt},
        {"outside all", {space(0, square(0, 0, 0.5), 1)}, {0.75, 0.75}, std::nullopt},
    };
    for (const Case& c : cases) {
        PageSpacesResult result;
        result.spaces = c.spaces;
        const PageSpace* found = result.spaceAt(c.point);
        EXPECT_EQ(found ? std::optional(found->index) : std::nullopt, c.index) << c.what;
    }
}

TEST(FrameMember, PointsAreListsOrObjects) {
    struct Case {
        const char* json;
        MarkPoint point;
    };
    const Case cases[] = {
        {R"([0.25,0.5])", {0.25, 0.5}}, {R"({"x":0.25,"y":0.5})", {0.25, 0.5}}, {R"({"x":0.25})", {0.25, 0}},
        {R"("0.25,0.5")", {0, 0}},      {R"([0.25])", {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(pagePointOf(Json::parse(c.json)), c.point) << c.json;
    EXPECT_THROW(pagePointOf(Json::parse(R"([0.25,"0.5"])")), vondi::TypeError);
}

}  // namespace

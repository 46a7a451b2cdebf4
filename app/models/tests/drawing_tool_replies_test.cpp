#include "app/models/drawing_tool_replies.h"
#include "app/models/tests/record_read_table.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::model_testing;
using vondi::Json;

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

}  // namespace

#include "app/models/traced_region.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/tests/record_read_table.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quillory;
using quillory::traced_region_detail::PieceSpace;
using quillory::traced_region_detail::pointAtHalfSweep;
using vondi::AnnotationPiece;
using vondi::Json;
using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

AnnotationPiece handLine(MarkPoint start, MarkPoint end) {
    AnnotationPiece piece;
    piece.start = start;
    piece.end = end;
    piece.from = "hand";
    return piece;
}

AnnotationPiece arc(MarkPoint centre, MarkPoint start, double sweep) {
    AnnotationPiece piece;
    piece.isArc = true;
    piece.centre = centre;
    piece.start = start;
    piece.sweepDegrees = sweep;
    return piece;
}

TEST(TracedOutlinePieces, ReadingIsAllOrNothing) {
    const char* line = R"({"kind":"line","start":[0.1,0.2],"end":[0.3,0.4]})";
    const struct {
        std::string metadata;
        std::size_t pieces;
    } cases[] = {
        {std::string(R"({"pieces":[)") + line + R"(,"line"]})", 0},
        {std::string(R"({"pieces":[)") + line + R"(,{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":0}]})", 0},
        {std::string(R"({"pieces":[)") + line + R"(,{"kind":"arc","start":[0,0],"end":[1,0],"sweep_degrees":90}]})", 0},
        {R"({"pieces":[{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":720}]})", 1},
        {R"({"pieces":[{"kind":"line","start":[0,0],"end":[1,0],"radius_pts":"x"}]})", 1},
        {std::string(R"({"pieces":[)") + line + "," + line + "]}", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(vondi::annotationPieces(Json::parse(c.metadata)).size(), c.pieces) << c.metadata;

    const auto pieces = vondi::annotationPieces(Json::parse(
        R"({"pieces":[{"kind":"line","from":7,"start":[0,0],"end":[1,0]},
                      {"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":720}]})"));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].from, "") << "a numeric origin reads as none";
    EXPECT_EQ(pieces[1].sweepDegrees, 720.0) << "a sweep beyond a full turn reads as given";

    EXPECT_THROW(vondi::annotationPieces(Json::parse(
                     R"({"pieces":[{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":90,"radius_pts":"x"}]})")),
                 vondi::TypeError);
}

TEST(TracedOutlinePieces, AnArcWithoutAFiniteSweepEmptiesTheReading) {
    // The parser refuses a number past the double range, so only a value built
    // in code (the editor's) can carry a sweep that is not finite.
    EXPECT_THROW(Json::parse(R"({"sweep_degrees":1e400})"), Json::parse_error);
    for (double sweep : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        Json piece = Json::parse(R"({"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0]})");
        piece["sweep_degrees"] = sweep;
        Json metadata = Json::object();
        metadata["pieces"] = Json::array({Json::parse(R"({"kind":"line","start":[0,0],"end":[1,0]})"), piece});
        EXPECT_TRUE(vondi::annotationPieces(metadata).empty()) << sweep;
    }
}

TEST(TracedOutlinePieces, WrittenPiecesReadBackAsStored) {
    const Json stored = Json::parse(
        R"([{"kind":"line","from":"hand","start":[0.1,0.2],"end":[0.3,0.4]},)"
        R"({"kind":"arc","from":"server","start":[0.3,0.4],"end":[0.5,0.4],"centre":[0.4,0.4],"sweep_degrees":-180.5,)"
        R"("radius_pts":12.5,"radius_endpoint_error_pts":0.25},)"
        R"({"kind":"arc","from":"","start":[0.5,0.4],"end":[0.6,0.5],"centre":[0.5,0.5],"sweep_degrees":90.5}])");
    Json metadata = Json::object();
    metadata["pieces"] = stored;
    const auto pieces = vondi::annotationPieces(metadata);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(annotationPiecesToJson(pieces).dump(), stored.dump());
    EXPECT_EQ(annotationPiecesToJson({}).dump(), "[]");
}

TEST(TracedOutlinePieces, JointsOfHandDrawnPieces) {
    const std::vector<MarkPoint> four{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const AnnotationPiece a = handLine({0, 0}, {1, 0});
    const AnnotationPiece b = handLine({1, 0}, {1, 1});
    const AnnotationPiece c = handLine({1, 1}, {0, 1});
    AnnotationPiece drawn = c;
    drawn.from = "server";
    using Joints = std::optional<std::vector<MarkPoint>>;
    const struct {
        const char* name;
        std::vector<AnnotationPiece> pieces;
        bool closed;
        Joints joints;
    } cases[] = {
        {"three hand pieces on an open mark of four points", {a, b, c}, false, std::nullopt},
        {"two hand pieces on an open mark of four points", {a, b}, false, Joints{{{0, 0}, {1, 0}, {1, 1}}}},
        {"three hand pieces on a closed mark of four points", {a, b, c}, true, Joints{{{0, 0}, {1, 0}, {1, 1}}}},
        {"a closed mark with a piece not drawn by hand", {a, b, drawn}, true, std::nullopt},
        {"no pieces", {}, false, std::nullopt},
    };
    for (const auto& t : cases) EXPECT_EQ(handPieceJoints(t.pieces, four, t.closed), t.joints) << t.name;
    EXPECT_EQ(handPieceJoints({a}, {}, false), (Joints{{{0, 0}, {1, 0}}})) << "no points at all";
}

TEST(TracedOutlinePieces, PieceSpaceScalesByThePageUnlessItHasNoSize) {
    for (MarkSize empty : {MarkSize{0, 0}, MarkSize{100, 0}, MarkSize{-5, 200}}) {
        const PieceSpace space(empty);
        EXPECT_EQ(space.toPage({0.25, 0.75}), (MarkPoint{0.25, 0.75}));
        EXPECT_EQ(space.toFraction({0.25, 0.75}), (MarkPoint{0.25, 0.75}));
    }
    const PieceSpace page(MarkSize{200, 100});
    EXPECT_EQ(page.toPage({0.25, 0.5}), (MarkPoint{50, 50}));
    EXPECT_EQ(page.toFraction({50, 50}), (MarkPoint{0.25, 0.5}));
}

TEST(TracedOutlinePieces, HalfSweepPoint) {
    const AnnotationPiece quarter = arc({0.5, 0.5}, {0.6, 0.5}, 90);
    const double r45 = 0.1 * std::cos(std::numbers::pi / 4);
    for (MarkSize square : {MarkSize{500, 500}, MarkSize{0, 0}}) {
        const auto mid = pointAtHalfSweep(quarter, square);
        ASSERT_TRUE(mid);
        EXPECT_NEAR(mid->x, 0.5 + r45, 1e-12);
        EXPECT_NEAR(mid->y, 0.5 + r45, 1e-12);
    }

    // On a 2:1 page the arc is a circle in page units, not in fractions.
    const MarkSize wide{200, 100};
    const PieceSpace space(wide);
    const auto mid = pointAtHalfSweep(quarter, wide);
    ASSERT_TRUE(mid);
    const MarkPoint c = space.toPage({0.5, 0.5});
    const MarkPoint m = space.toPage(*mid);
    EXPECT_NEAR(std::hypot(m.x - c.x, m.y - c.y), 20, 1e-9);
    EXPECT_NEAR(std::atan2(m.y - c.y, m.x - c.x), std::numbers::pi / 4, 1e-12);

    const auto backwards = pointAtHalfSweep(arc({0.5, 0.5}, {0.6, 0.5}, -180), MarkSize{1, 1});
    ASSERT_TRUE(backwards);
    EXPECT_NEAR(backwards->x, 0.5, 1e-12);
    EXPECT_NEAR(backwards->y, 0.4, 1e-12);

    EXPECT_EQ(pointAtHalfSweep(handLine({0, 0}, {1, 0}), wide), std::nullopt);
}

TEST(TracedOutlinePieces, CurveOperationWritesOnlyTheControlPointsItHas) {
    vondi::TracedRegionCurveOp op{"curveto", {0.5, 0.25}, MarkPoint{0.1, 0.2}, std::nullopt};
    EXPECT_EQ(op.toJson().dump(), R"({"kind":"curveto","x":0.5,"y":0.25,"ctrl1X":0.1,"ctrl1Y":0.2})");
    op.ctrl2 = MarkPoint{0.3, 0.4};
    EXPECT_EQ(op.toJson().dump(),
              R"({"kind":"curveto","x":0.5,"y":0.25,"ctrl1X":0.1,"ctrl1Y":0.2,"ctrl2X":0.3,"ctrl2Y":0.4})");
    EXPECT_EQ(vondi::TracedRegionCurveOp::fromJson(op.toJson()), op);
}

TEST(TracedRegion, ReadsDefaultsAndSkipsElementsOfAnotherKind) {
    using namespace quillory::model_testing;
    TracedRegion bare;
    TracedRegion full;
    full.polylineIndex = 2;
    full.points = {{0.1, 0.2}, {0, 0}};
    full.holes = {{{0, 0}, {1, 0}, {1, 1}}};
    full.curves = {vondi::TracedRegionCurveOp{"lineto", {0.5, 0.5}, std::nullopt, std::nullopt}};
    full.edges = {TracedRegionEdge{true, false, false, 0}};
    full.source = "covering";
    expectReadings<TracedRegion>({
        {R"({})", bare},
        {R"({"polylineIndex":null,"edges":null,"covering":"tiles","lengthM":3})", bare},
        {R"({"covering":[{"kind":"tiles"}]})", bare},
        {R"({"polylineIndex":2.9,"points":[{"x":0.1,"y":0.2},[0.3,0.4],{},7],
             "holes":[[{"x":0},{"x":1}],[{"x":0},{"x":1},{"x":1,"y":1}],5],
             "curves":[{"kind":"lineto","x":0.5,"y":0.5},"arc"],"edges":[{"fitted":true,"ink":{"x1":0}},3],
             "source":"covering"})",
         full},
        {R"({"lengthM":"x"})", typeError},
        {R"({"holes":{}})", typeError},
        {R"({"points":[{"x":"0.1"}]})", typeError},
        {R"({"edges":[{"ink":{"y2":"1"}}]})", typeError},
        {R"({"edges":[{"widthMM":"900"}]})", typeError},
        {R"({"source":1})", typeError},
    });
}

TEST(TracedRegion, OpeningsSidesOnInkAndCovering) {
    TracedRegion region;
    EXPECT_TRUE(region.openings().empty());
    EXPECT_EQ(region.sidesOnDrawnInk(), 0u);
    region.edges = {{true, false, false, 0},  {true, false, true, 0},   {false, true, false, 599.9},
                    {true, true, false, 600}, {false, false, false, 0}, {true, false, false, 0}};
    EXPECT_EQ(region.openings(), (std::vector<TracedRegionOpening>{{3, 600}}));
    EXPECT_EQ(region.sidesOnDrawnInk(), 2u);
    EXPECT_FALSE(region.isCovered());
    region.source = "covering";
    EXPECT_TRUE(region.isCovered());
}

TEST(TracedRegion, CoveringWritesOnlyWhatItSaysAndCurvesRoundTrip) {
    EXPECT_EQ(TracedRegionCovering{.kind = "tiles"}.toJson().dump(), R"({"kind":"tiles"})");
    const TracedRegionCovering full{"boards", {0, 90}, 150, 0.5, "A-ROOF"};
    EXPECT_EQ(full.toJson().dump(), R"({"kind":"boards","directions":[0.0,90.0],"pitchMM":150.0,"tone":0.5,"layer":"A-ROOF"})");
    EXPECT_EQ(TracedRegionCovering::fromJson(full.toJson()), full);
    const TracedRegionCovering negative{.kind = "", .pitchMM = -1, .tone = 0};
    EXPECT_EQ(negative.toJson().dump(), R"({"kind":""})");

    const TracedRegion region = TracedRegion::fromJson(Json::parse(
        R"({"curves":[{"kind":"curveto","x":0.5,"y":0.25,"ctrl1X":0.1,"ctrl1Y":0.2,"ctrl2X":0.3,"ctrl2Y":0.4},
                      {"kind":"lineto","x":1,"y":1}]})"));
    ASSERT_EQ(region.curves.size(), 2u);
    Json written = Json::array();
    for (const vondi::TracedRegionCurveOp& op : region.curves) written.push_back(op.toJson());
    EXPECT_EQ(TracedRegion::fromJson(Json::object({{"curves", written}})).curves, region.curves);
}

TEST(Pitch, DescribesDegreesWithRunAndSlope) {
    EXPECT_EQ(describePitch(30), "30.0\u00b0 (1:1.7, 57.7%)");
    EXPECT_EQ(describePitch(0), "level");
    EXPECT_EQ(describePitch(-5), "level");
    EXPECT_EQ(describePitch(45), "45.0\u00b0 (1:1.0, 100.0%)");
}

TEST(Pitch, ParsesTypedPitches) {
    const double quarter = std::atan(0.25) * 180 / std::numbers::pi;  // about 14.04
    const std::string big(400, '9');
    // Too small for a double: it reads as 0, not as no number.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    struct Case {
        std::string text;
        std::optional<double> degrees;
    };
    const Case cases[] = {
        {"1 in 4", quarter},        {"1:4", quarter},     {"pitch 1:4", quarter}, {"  Pitch  1 IN 4 ", quarter},
        {"25%", quarter},           {"22.5\u00b0", 22.5}, {"-30", 30},            {"1:0", std::nullopt},
        {"89", std::nullopt},       {"", std::nullopt},   {"  ", std::nullopt},   {"steep", std::nullopt},
        {"86", std::nullopt},       {"85", 85},           {"0", 0},               {"fall 1:-2", std::atan(0.5) * 180 / std::numbers::pi},
        {big + ":" + big, std::nullopt}, {"\u0661\u0662", std::nullopt}, {"1:", std::nullopt},
        {tiny + ":4", 0},           {tiny + "%", 0},      {"1:" + tiny, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = parsePitchDegrees(c.text);
        ASSERT_EQ(got.has_value(), c.degrees.has_value()) << c.text;
        if (got) EXPECT_NEAR(*got, *c.degrees, 1e-9) << c.text;
    }
}

}  // namespace

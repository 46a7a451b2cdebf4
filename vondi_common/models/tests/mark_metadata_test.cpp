#include "vondi_common/models/annotation.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/mark_metadata.h"
#include "vondi_common/models/symbol_count_result.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace vondi;

namespace {

// ---- Traced outlines

TEST(TracedRegionMetadata, GroupId) {
    EXPECT_EQ(annotationGroupId(parse(R"({"group":"  A1 "})")), "A1");
    for (const char* none : {R"({"group":"   "})", R"({"group":7})", R"({})", R"("not a map")"}) {
        EXPECT_EQ(annotationGroupId(parse(none)), std::nullopt) << none;
    }
}

TEST(TracedRegionMetadata, PiecesAreAllOrNothing) {
    const auto pieces = annotationPieces(parse(R"({"pieces":[
        {"kind":"line","start":[0.1,0.2],"end":[0.3,0.4,9]},
        {"kind":"arc","from":"hand","start":[0.3,0.4],"end":[0.5,0.4],"centre":[0.4,0.4],"sweep_degrees":-180,
         "radius_pts":12,"radius_endpoint_error_pts":null},
        {"kind":"ARC","start":[0,0],"end":[1,1],"from":5}]})"));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_FALSE(pieces[0].isArc);
    EXPECT_EQ(pieces[0].end, (MarkPoint{0.3, 0.4}));
    EXPECT_TRUE(pieces[1].isArc);
    EXPECT_TRUE(pieces[1].isHand());
    EXPECT_EQ(pieces[1].centre, (MarkPoint{0.4, 0.4}));
    EXPECT_EQ(pieces[1].sweepDegrees, -180.0);
    EXPECT_EQ(pieces[1].radiusPts, 12.0);
    EXPECT_EQ(pieces[1].radiusEndpointErrorPts, std::nullopt);
    EXPECT_FALSE(pieces[2].isArc);  // only "arc" is an arc
    EXPECT_EQ(pieces[2].from, "");

    EXPECT_EQ(pieces[0].toJson().dump(), R"({"kind":"line","from":"","start":[0.1,0.2],"end":[0.3,0.4]})");
    EXPECT_EQ(pieces[1].toJson().dump(),
              R"({"kind":"arc","from":"hand","start":[0.3,0.4],"end":[0.5,0.4],"centre":[0.4,0.4],)"
              R"("sweep_degrees":-180.0,"radius_pts":12.0})");
    AnnotationPiece arc{true, {0, 0}, {1, 0}, MarkPoint{0.5, 0}, 180, std::nullopt, std::nullopt, ""};
    EXPECT_EQ(arc.toJson().dump(),
              R"({"kind":"arc","from":"","start":[0.0,0.0],"end":[1.0,0.0],"centre":[0.5,0.0],"sweep_degrees":180.0})");

    const char* line = R"({"kind":"line","start":[0,0],"end":[1,1]})";
    const std::string emptied[] = {
        std::string(R"({"pieces":[)") + line + ",5]}",
        std::string(R"({"pieces":[)") + line + "," + line +
            R"(,{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":0}]})",
        R"({"pieces":[{"start":[0.1],"end":[1,1]}]})",
        R"({"pieces":[{"start":["0.1","0.2"],"end":[1,1]}]})",
        R"({"pieces":[{"start":[0,0]}]})",
        std::string(R"({"pieces":[)") + line + R"(,{"kind":"arc","start":[0,0],"end":[1,0],"sweep_degrees":90}]})",
        R"({"pieces":[{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],"sweep_degrees":"90"}]})",
        R"({"pieces":{"kind":"line"}})",
    };
    for (const std::string& json : emptied) EXPECT_TRUE(annotationPieces(parse(json.c_str())).empty()) << json;

    EXPECT_THROW(annotationPieces(parse(R"({"pieces":[{"kind":"arc","start":[0,0],"end":[1,0],"centre":[0.5,0],)"
                                    R"("sweep_degrees":90,"radius_pts":"12"}]})")),
                 TypeError);
}

TEST(TracedRegionMetadata, OpeningsHolesAndEdgeFits) {
    const auto openings =
        annotationOpenings(parse(R"({"openings":[{"edge":2.9,"widthMM":900},{"edge":"3"},{"edge":1},4,{"edge":1e300}]})"));
    ASSERT_EQ(openings.size(), 3u);
    EXPECT_EQ(openings[0], (AnnotationOpening{2, 900.0}));
    EXPECT_EQ(openings[1], (AnnotationOpening{1, 0.0}));
    EXPECT_EQ(openings[2].edge, std::numeric_limits<std::int64_t>::max());  // saturated, not undefined
    EXPECT_THROW(annotationOpenings(parse(R"({"openings":[{"edge":1,"widthMM":"wide"}]})")), TypeError);

    const auto holes = annotationHoles(parse(R"({"holes":[
        [{"x":0,"y":0},{"x":1,"y":0}],
        [{"x":0.1,"y":0.1},{"y":0.5},{"x":0.3,"y":null}],
        "ring",
        [{"x":0,"y":0},3,{"x":1,"y":0},{"x":1,"y":1}]]})"));
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0], (std::vector<MarkPoint>{{0.1, 0.1}, {0, 0.5}, {0.3, 0}}));
    EXPECT_EQ(holes[1].size(), 3u);
    EXPECT_THROW(annotationHoles(parse(R"({"holes":[[{"x":"1","y":0}]]})")), TypeError);

    EXPECT_EQ(annotationEdgeFits(parse(R"({"edgeFit":["ink",null,3,2.5,true]})")),
              (std::vector<std::string>{"ink", "null", "3", "2.5", "true"}));
    EXPECT_TRUE(annotationEdgeFits(parse(R"({"edgeFit":"ink"})")).empty());
}

TEST(TracedRegionMetadata, CurveOperations) {
    const auto ops = annotationCurveOps(parse(R"({"curves":[
        {"kind":"lineto","x":0.5,"y":0.5,"ctrl1X":0.1,"ctrl1Y":0.1},
        5,
        {"kind":"curveto"},
        {"x":1}]})"));
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].ctrl1, std::nullopt);
    EXPECT_EQ(ops[0].toJson().dump(), R"({"kind":"lineto","x":0.5,"y":0.5})");
    EXPECT_EQ(ops[1].ctrl1, MarkPoint{});
    EXPECT_EQ(ops[1].ctrl2, MarkPoint{});
    EXPECT_EQ(ops[1].toJson().dump(),
              R"({"kind":"curveto","x":0.0,"y":0.0,"ctrl1X":0.0,"ctrl1Y":0.0,"ctrl2X":0.0,"ctrl2Y":0.0})");
    EXPECT_EQ(ops[2].kind, "");
    for (const char* bad : {R"({"curves":[{"kind":3}]})", R"({"curves":[{"x":"1"}]})",
                            R"({"curves":[{"kind":"curveto","ctrl2Y":true}]})"}) {
        EXPECT_THROW(annotationCurveOps(parse(bad)), TypeError) << bad;
    }
}

TEST(TracedRegionMetadata, PitchAndLabelOffset) {
    const std::pair<const char*, std::optional<double>> pitches[] = {
        {R"({"pitchDegrees":30})", 30.0},      {R"({"pitchDegrees":30.5})", 30.5},
        {R"({"pitchDegrees":"30"})", 30.0},    {R"({"pitchDegrees":89.9})", 89.9},
        {R"({"pitchDegrees":0})", std::nullopt}, {R"({"pitchDegrees":90})", std::nullopt},
        {R"({"pitchDegrees":-5})", std::nullopt}, {R"({"pitchDegrees":"steep"})", std::nullopt},
        {R"({"pitchDegrees":"NaN"})", std::nullopt}, {R"({"pitchDegrees":true})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& [json, expected] : pitches) EXPECT_EQ(annotationPitchDegrees(parse(json)), expected) << json;

    const std::pair<const char*, std::optional<MarkPoint>> offsets[] = {
        {R"({"labelOffset":{"dx":0.25,"dy":"-0.5"}})", MarkPoint{0.25, -0.5}},
        {R"({"labelOffset":{"dx":1,"dy":-1}})", MarkPoint{1, -1}},
        {R"({"labelOffset":{"dx":1.5,"dy":0}})", std::nullopt},
        {R"({"labelOffset":{"dx":0.2}})", std::nullopt},
        {R"({"labelOffset":{"dx":"Infinity","dy":0}})", std::nullopt},
        {R"({"labelOffset":[0.1,0.1]})", std::nullopt},
    };
    for (const auto& [json, expected] : offsets) EXPECT_EQ(annotationLabelOffset(parse(json)), expected) << json;
}

// ---- Snap evidence

TEST(SnapMetadata, ReadsKindsEdgesAndConfirmations) {
    auto record = AnnotationSnapRecord::fromMetadataValue(
        parse(R"({"source":"vector","kinds":["vertex","edge","other",null],"edges":[]})"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, "vector");
    EXPECT_EQ(record->kinds,
              (std::vector<SnapKind>{SnapKind::vertex, SnapKind::edge, SnapKind::none, SnapKind::none}));
    EXPECT_TRUE(record->edges.empty());
    EXPECT_EQ(SnapKind(SnapKind::edge).toString(), "SnapKind.edge");

    record = AnnotationSnapRecord::fromMetadataValue(parse(R"({"edges":[
        {"from":2,"to":3,"lengthMM":1200,"confirmation":{"text":"1200","printedMM":1200,"measuredMM":1196.5,
         "deltaMM":3.5,"agrees":true}},
        "x",
        {"to":1.9,"confirmation":{"text":"900"}}]})"));
    ASSERT_TRUE(record);
    ASSERT_EQ(record->edges.size(), 2u);
    EXPECT_EQ(record->edges[0].to, 3);
    EXPECT_EQ(record->edges[0].lengthMM, 1200.0);
    EXPECT_EQ(record->edges[1].from, 0);
    EXPECT_EQ(record->edges[1].to, 1);
    EXPECT_FALSE(record->edges[1].confirmation->agrees);
    EXPECT_TRUE(record->hasAgreeingEdge());
    ASSERT_TRUE(record->confirmationForEdgeFrom(2));
    EXPECT_EQ(record->confirmationForEdgeFrom(2)->measuredMM, 1196.5);
    EXPECT_EQ(record->confirmationForEdgeFrom(5), std::nullopt);
    EXPECT_EQ(record->confirmationForEdgeFrom(0)->text, "900");

    // The first edge from an index answers, even without a confirmation.
    record = AnnotationSnapRecord::fromMetadataValue(
        parse(R"({"edges":[{"from":0},{"from":0,"confirmation":{"agrees":true}}]})"));
    EXPECT_EQ(record->confirmationForEdgeFrom(0), std::nullopt);
    EXPECT_TRUE(record->hasAgreeingEdge());

    EXPECT_EQ(PrintedDimensionConfirmation::fromJson(parse("{}")).toJson().dump(),
              R"({"text":"","printedMM":0.0,"measuredMM":0.0,"deltaMM":0.0,"agrees":false})");
    EXPECT_EQ(AnnotationSnapRecord::fromMetadataValue(parse(R"("snap")")), std::nullopt);
    EXPECT_FALSE(AnnotationSnapRecord::fromMetadataValue(parse("{}"))->hasAgreeingEdge());
}

TEST(SnapMetadata, WrongTypesFail) {
    for (const char* bad : {
             R"({"kinds":["vertex",3]})", R"({"kinds":"vertex"})", R"({"source":5})", R"({"edges":{}})",
             R"({"edges":[{"confirmation":"c"}]})", R"({"edges":[{"from":"2"}]})", R"({"edges":[{"lengthMM":[1]}]})",
             R"({"edges":[{"confirmation":{"agrees":"yes"}}]})", R"({"edges":[{"confirmation":{"text":5}}]})",
             R"({"edges":[{"confirmation":{"deltaMM":"3"}}]})",
         }) {
        EXPECT_THROW(AnnotationSnapRecord::fromMetadataValue(parse(bad)), TypeError) << bad;
    }
}

TEST(SnapMetadata, ReadFromTheMark) {
    auto mark = Annotation::fromJson(parse(R"({"id":"m","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":0},)"
                                       R"("paint":{"color":0,"strokeWidth":1},)"
                                       R"("metadata":{"snap":{"source":"vector","kinds":["vertex","vertex"]}}})"));
    ASSERT_TRUE(annotationSnapRecord(*mark));
    EXPECT_EQ(annotationSnapRecord(*mark)->kinds.size(), 2u);
    mark->metadata = Json::object();
    EXPECT_EQ(annotationSnapRecord(*mark), std::nullopt);
}

// ---- Symbol counts and framed runs

TEST(SymbolCountMetadata, CountIndex) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {R"({"type":"symbolCount","countIndex":3})", 3},
        {R"({"type":"symbolCount","countIndex":3.9})", 3},
        {R"({"type":"symbolCount","countIndex":"4"})", 4},
        {R"({"type":"symbolCount","countIndex":" -4 "})", -4},
        {R"({"type":"symbolCount","countIndex":"0x10"})", 16},
        {R"({"type":"symbolCount","countIndex":"four"})", std::nullopt},
        {R"({"type":"symbolCount","countIndex":"4.5"})", std::nullopt},
        {R"({"type":"symbolCount","countIndex":"99999999999999999999"})", std::nullopt},
        {R"({"type":"symbolCount","countIndex":1e300})", std::numeric_limits<std::int64_t>::max()},
        {R"({"type":"symbolCount","countIndex":null})", std::nullopt},
        {R"({"type":"symbolCount"})", std::nullopt},
        {R"({"type":"frameMember","countIndex":3})", std::nullopt},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(annotationCountIndex(parse(json)), expected) << json;
}

TEST(SymbolCountMetadata, SymbolInstances) {
    SymbolInstance symbol = SymbolInstance::fromJson(
        parse(R"({"point":null,"ring":[{"x":0.1,"y":0.2},null,{"x":null}],"nearby":"  DB1 ","widthMM":300})"));
    EXPECT_EQ(symbol.ring, (std::vector<MarkPoint>{{0.1, 0.2}, {0, 0}, {0, 0}}));
    EXPECT_EQ(symbol.symbolNearby, "DB1");
    symbol = SymbolInstance::fromJson(parse(R"({"point":{"x":1,"y":1}})"));
    EXPECT_TRUE(symbol.ring.empty());
    EXPECT_EQ(symbol.symbolNearby, "");
    for (const char* bad : {R"({"ring":[[0.1,0.2]]})", R"({"ring":{"x":0}})", R"({"point":"p"})",
                            R"({"point":{"x":"1"}})", R"({"widthMM":"3"})", R"({"heightMM":true})",
                            R"({"nearby":5})", R"([])"}) {
        EXPECT_THROW(SymbolInstance::fromJson(parse(bad)), TypeError) << bad;
    }
}

TEST(SymbolCountMetadata, CountResult) {
    SymbolCountResult result = SymbolCountResult::fromJson(
        parse(R"({"success":true,"instances":[{"nearby":"x"},{"ring":[]}],"picked":2.7,"identity":" dwg-block:DB1 ",)"
          R"("message":" Found 2 ","totalLengthMM":1200,"scaleDenominator":null})"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.instances.size(), 2u);
    EXPECT_EQ(result.picked, 2);
    EXPECT_EQ(result.identity, "dwg-block:DB1");
    EXPECT_EQ(result.message, "Found 2");
    EXPECT_TRUE(result.fromBlocks());

    result = SymbolCountResult::fromJson(parse(R"({"success":null,"instances":null,"picked":null})"));
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.instances.empty());
    EXPECT_EQ(result.picked, -1);
    EXPECT_EQ(result.identity, "");

    for (const char* bad : {R"({"success":"yes"})", R"({"instances":{}})", R"({"instances":[1]})",
                            R"({"instances":[{"ring":[3]}]})", R"({"picked":"1"})", R"({"identity":5})",
                            R"({"message":[]})", R"({"totalLengthMM":"x"})", R"({"scaleDenominator":true})"}) {
        EXPECT_THROW(SymbolCountResult::fromJson(parse(bad)), TypeError) << bad;
    }

    const std::pair<const char*, bool> identities[] = {
        {"shape-block", true}, {"block:DB1", true}, {"", false}, {"Block", false}, {"BLOCK stroke", false},
    };
    for (const auto& [identity, expected] : identities) {
        SymbolCountResult r;
        r.identity = identity;
        EXPECT_EQ(r.fromBlocks(), expected) << identity;
    }
}

TEST(FramedRunMetadata, MemberLengths) {
    EXPECT_EQ(framedRunLengthMM({parse(R"({"memberLengthMM":2400})"), parse(R"({"memberLengthMM":"2400"})"), parse("{}")}),
              2400.0);
    EXPECT_EQ(framedRunLengthMM({}), 0.0);
    EXPECT_EQ(memberLengthMM(parse(R"({"memberLengthMM":null})")), 0.0);
    EXPECT_EQ(memberLengthMM(parse(R"({"memberLengthMM":1200.5})")), 1200.5);
}

}  // namespace

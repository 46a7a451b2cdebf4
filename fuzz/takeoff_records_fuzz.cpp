// Arbitrary JSON through the take-off schedule readers, the drawing tools'
// reply readers and the traced outline pieces. A reader may reject its input
// only with the failure kinds of the records; anything else, a crash or a
// sanitizer report is a finding. Pieces written back must read as they were.
#include "app/models/drawing_tool_replies.h"
#include "app/models/takeoff_records.h"
#include "app/models/traced_region.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzzing::guarded;
using vondi::Json;

template <typename R>
void read(const char* name, const Json& json) {
    guarded(name, [&] { (void)R::fromJson(json); });
}

void records(const Json& json) {
    read<quillory::TakeoffSchedule>("TakeoffSchedule", json);
    read<quillory::TakeoffScheduleLayer>("TakeoffScheduleLayer", json);
    read<quillory::TakeoffScheduleTotal>("TakeoffScheduleTotal", json);
    read<quillory::TakeoffScheduleMark>("TakeoffScheduleMark", json);
    read<quillory::TakeoffComponentFacts>("TakeoffComponentFacts", json);
    read<quillory::TakeoffComponentSection>("TakeoffComponentSection", json);
    read<quillory::TakeoffSectionLayer>("TakeoffSectionLayer", json);
    read<quillory::TakeoffComponentZ>("TakeoffComponentZ", json);
    read<quillory::TakeoffComponentNature>("TakeoffComponentNature", json);
    read<quillory::TakeoffComponentFrame>("TakeoffComponentFrame", json);
    read<quillory::TakeoffRepeat>("TakeoffRepeat", json);
    read<quillory::TakeoffDerivedQuantity>("TakeoffDerivedQuantity", json);

    guarded("PageFrame", [&] {
        for (const auto& run : quillory::PageFrame::fromJson(json).runs) (void)run.title();
    });
    guarded("FrameRun", [&] { (void)quillory::FrameRun::fromJson(json).title(); });
    read<quillory::FrameMember>("FrameMember", json);
    guarded("OutlinedCornersResult", [&] { (void)quillory::OutlinedCornersResult::fromJson(json).cornersOnDrawnCorners(); });
    read<quillory::PlacedOutlineCorner>("PlacedOutlineCorner", json);
    read<quillory::OutlineSide>("OutlineSide", json);
    read<quillory::SheetScale>("SheetScale", json);
    read<quillory::SheetScaleRegion>("SheetScaleRegion", json);
    guarded("DrawingCandidate", [&] { (void)quillory::DrawingCandidate::fromJson(json).title(); });
    guarded("PageSpace", [&] { (void)quillory::PageSpace::fromJson(json).name(); });
}

void pieces(const Json& metadata) {
    std::vector<vondi::AnnotationPiece> read;
    guarded("annotationPieces", [&] { read = vondi::annotationPieces(metadata); });
    if (read.empty()) return;
    Json again = Json::object();
    again["pieces"] = quillory::annotationPiecesToJson(read);
    (void)again.dump();
    if (vondi::annotationPieces(again) != read) {
        std::fprintf(stderr, "written pieces read back otherwise\n");
        std::abort();
    }
    std::vector<vondi::MarkPoint> points;
    for (const auto& piece : read) points.push_back(piece.start);
    (void)quillory::handPieceJoints(read, points, true);
    (void)quillory::handPieceJoints(read, points, false);
    for (const auto& piece : read) {
        (void)quillory::traced_region_detail::pointAtHalfSweep(piece, {0, 0});
        (void)quillory::traced_region_detail::pointAtHalfSweep(piece, {841, 594});
    }
}

void curves(const Json& metadata) {
    std::vector<vondi::TracedRegionCurveOp> ops;
    guarded("annotationCurveOps", [&] { ops = vondi::annotationCurveOps(metadata); });
    for (const auto& op : ops) {
        const Json written = fuzzing::written("TracedRegionCurveOp", op);
        if (vondi::TracedRegionCurveOp::fromJson(written) != op) {
            std::fprintf(stderr, "a written curve operation read back otherwise\n");
            std::abort();
        }
    }
}

void everything(const Json& json) {
    records(json);
    pieces(json);
    curves(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;  // not JSON: nothing for the readers
    }
    everything(json);
    // Nested records are reached directly too, one level down.
    if (json.is_array() || json.is_object()) {
        for (const Json& inner : json) everything(inner);
    }
    return 0;
}

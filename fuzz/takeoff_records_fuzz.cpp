// Arbitrary JSON through the take-off schedule readers, the drawing tools'
// reply readers and the traced outline pieces. A reader may reject its input
// only with the failure kinds of the records; anything else, a crash or a
// sanitizer report is a finding. Pieces written back must read as they were.
// The raw text is read as a schedule both ways too, which must agree, and
// through the schedule's own scanner against the parser.
#include "app/models/drawing_tool_replies.h"
#include "app/models/takeoff_records.h"
#include "app/models/traced_region.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/tape_scan.h"
#include "vondi_common/models/traced_region_metadata.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using fuzzing::guarded;
using vondi::Json;

template <typename R>
void read(const char* name, const Json& json) {
    guarded(name, [&] { (void)R::fromJson(json); });
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::size_t grouped(const quillory::TakeoffScheduleLayer& layer) {
    std::size_t count = 0;
    for (const auto& group : layer.takeoffs()) {
        if (group.empty()) fail("an empty take-off group");
        for (const auto* mark : group) {
            if (mark->takeoffKey() != group.front()->takeoffKey()) fail("a take-off group of two keys");
        }
        if (group.front()->takeoffKey().empty() && group.size() != 1) fail("unnamed marks grouped together");
        count += group.size();
    }
    if (count != layer.marks.size()) fail("take-off groups lose or repeat marks");
    return count;
}

// The marks feeding the line item, then the other marks of their pieces, by
// the plain quadratic walk.
std::vector<const quillory::TakeoffScheduleMark*> widenedByHand(const quillory::TakeoffSchedule& schedule,
                                                                const std::string& lineItemId) {
    std::vector<const quillory::TakeoffScheduleMark*> out;
    for (const auto& layer : schedule.layers) {
        for (const auto& m : layer.marks) {
            for (const auto& id : m.lineItemIds) {
                if (id == lineItemId) {
                    out.push_back(&m);
                    break;
                }
            }
        }
    }
    const std::size_t given = out.size();
    for (const auto& layer : schedule.layers) {
        for (const auto& m : layer.marks) {
            bool sameKey = false;
            bool sameId = false;
            for (std::size_t i = 0; i < given; ++i) {
                sameKey = sameKey || (!m.pieceKey().empty() && out[i]->pieceKey() == m.pieceKey());
                sameId = sameId || out[i]->id == m.id;
            }
            if (sameKey && !sameId) out.push_back(&m);
        }
    }
    return out;
}

// Every query on every mark and line item of the schedule.
void queries(const quillory::TakeoffSchedule& schedule) {
    for (const auto& layer : schedule.layers) {
        (void)grouped(layer);
        for (const auto& mark : layer.marks) {
            const auto* found = schedule.markById(mark.id);
            if (!found || found->id != mark.id) fail("markById misses a mark");
            const auto piece = schedule.samePiece(mark);
            if (piece.empty() || piece.front() != &mark) fail("samePiece does not start with the mark");
            if (mark.pieceKey().empty() && piece.size() != 1) fail("a mark of no piece widened");
            for (const auto* other : piece) {
                if (other != &mark && (other->pieceKey() != mark.pieceKey() || other->id == mark.id)) {
                    fail("samePiece added a stranger");
                }
            }
            const auto items = schedule.lineItemIdsForMark(mark.id);
            for (std::size_t i = 0; i < items.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (items[i] == items[j]) fail("lineItemIdsForMark repeats an id");
                }
            }
            for (const auto& lineItemId : mark.lineItemIds) {
                if (schedule.marksForLineItem(lineItemId) != widenedByHand(schedule, lineItemId)) {
                    fail("marksForLineItem differs from the plain walk");
                }
            }
            (void)mark.hasRivalOutline();
            for (const auto& derived : mark.derived) (void)derived.provenance();
        }
    }
    (void)schedule.lineItemIdsForMark("");
    (void)schedule.marksForLineItem("");
}

void records(const Json& json) {
    guarded("TakeoffSchedule", [&] { queries(quillory::TakeoffSchedule::fromJson(json)); });
    guarded("TakeoffScheduleLayer", [&] { (void)grouped(quillory::TakeoffScheduleLayer::fromJson(json)); });
    read<quillory::TakeoffScheduleTotal>("TakeoffScheduleTotal", json);
    read<quillory::TakeoffScheduleMark>("TakeoffScheduleMark", json);
    read<quillory::TakeoffComponentFacts>("TakeoffComponentFacts", json);
    read<quillory::TakeoffComponentSection>("TakeoffComponentSection", json);
    read<quillory::TakeoffSectionLayer>("TakeoffSectionLayer", json);
    read<quillory::TakeoffComponentZ>("TakeoffComponentZ", json);
    read<quillory::TakeoffComponentNature>("TakeoffComponentNature", json);
    read<quillory::TakeoffComponentFrame>("TakeoffComponentFrame", json);
    read<quillory::TakeoffRepeat>("TakeoffRepeat", json);
    guarded("TakeoffDerivedQuantity", [&] { (void)quillory::TakeoffDerivedQuantity::fromJson(json).provenance(); });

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

// The schedule read from the text as the parser goes by must be the one read
// from the parsed value, or fail with the same kind and words.
void textAgainstValue(std::string_view text) {
    const auto outcome = [](auto read) -> std::pair<std::optional<quillory::TakeoffSchedule>, std::string> {
        try {
            return {read(), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, std::string(typeid(e).name()) + ": " + e.what()};
        }
    };
    const auto viaValue = outcome([&] { return quillory::TakeoffSchedule::fromJson(Json::parse(text)); });
    const auto viaText = outcome([&] { return quillory::TakeoffSchedule::fromText(text); });
    if (viaValue != viaText) {
        std::fprintf(stderr, "the schedule's text read otherwise than its value: \"%s\" against \"%s\"\n",
                     viaText.second.c_str(), viaValue.second.c_str());
        std::abort();
    }
}

// What the schedule's own scanner takes, the parser must read to the same
// value, every real to the bit (the written text keeps them apart); what the
// parser refuses, the scanner must leave.
void scannerAgainstParser(std::string_view text) {
    vondi::JsonTapeScanner in(text, {});
    vondi::JsonTape tape;
    if (!in.value(tape) || !in.finish()) return;
    const std::string scanned = vondi::JsonTapeValue(&tape, 0).toJson().dump();
    std::string parsed;
    try {
        parsed = Json::parse(text).dump();
    } catch (const Json::exception& e) {
        std::fprintf(stderr, "the scanner took what the parser refuses: %s\n", e.what());
        std::abort();
    }
    if (scanned != parsed) {
        std::fprintf(stderr, "the scanner read \"%s\" where the parser read \"%s\"\n", scanned.c_str(), parsed.c_str());
        std::abort();
    }
}

void everything(const Json& json) {
    records(json);
    pieces(json);
    curves(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    textAgainstValue(std::string_view(reinterpret_cast<const char*>(data), size));
    scannerAgainstParser(std::string_view(reinterpret_cast<const char*>(data), size));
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

// The first byte picks a drawing tool; the rest is its reply. A reply that
// decodes goes the way the viewer takes it: the editor's adder, the sweep's
// bounds and cut rules, and the tool's toast. Decoding may refuse a reply;
// nothing after it may throw, and every toast is a text.

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/swept_regions.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/models/symbol_count_result.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

using namespace quillory;
using vondi::Json;

namespace {

void mustRead(const std::string& text) {
    if (text.empty()) std::abort();
}

void handle(int tool, const Json& body, PdfMeasurementEditorController& editor) {
    switch (tool) {
        case 0: {
            TracedRegionResult reply;
            try {
                reply = TracedRegionResult::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            if (!reply.regions.empty() && editor.addTracedRegion(reply.regions.front()))
                mustRead(tracedRegionToast(reply.regions.front()));
            for (const TracedRegion& region : reply.regions) {
                mustRead(tracedRegionToast(region));
                if (region.covering) mustRead(coveringName(*region.covering));
            }
            const std::size_t added = editor.addTracedRegions(reply.regions).size();
            mustRead(alikeToast(reply, added));
            // The sweep's parting rules over the regions as they came.
            for (std::size_t i = 1; i < reply.regions.size() && i < 64; ++i) {
                (void)boundsOverlap(boundsOf(reply.regions[i].points), boundsOf(reply.regions[i - 1].points));
                (void)cutLeavesAreaAsSwept(reply.regions[i].areaM2, reply.regions[i - 1].areaM2);
            }
            mustRead(sweepToast(reply.regions, reply.regions, tool % 2 == 0, !reply.regions.empty()));
            mustRead(regionPointCounts(reply.regions));
            editor.replaceWithCombined(reply.regions, std::nullopt);
            break;
        }
        case 1: {
            PageSpacesResult reply;
            try {
                reply = PageSpacesResult::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            for (const PageSpace& space : reply.spaces) {
                editor.addPageSpace(space);
                mustRead(pageSpaceToast(space));
            }
            break;
        }
        case 2: {
            OutlinedCornersResult reply;
            try {
                reply = OutlinedCornersResult::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            editor.addOutlinedCorners(reply);
            mustRead(outlinedCornersToast(reply));
            break;
        }
        case 3: {
            PageFrame reply;
            try {
                reply = PageFrame::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            const std::vector<std::string> names = frameRunNames(reply.runs);
            std::size_t lengths = 0;
            double total = 0;
            for (std::size_t i = 0; i < reply.runs.size(); ++i) {
                const std::size_t added = editor.addFramedRun(reply.runs[i], names[i]).size();
                mustRead(frameToast(reply.runs[i], added));
                lengths += added;
                total += reply.runs[i].totalLengthMm;
            }
            mustRead(boxToast(reply.runs.size(), lengths, total));
            break;
        }
        case 4: {
            vondi::SymbolCountResult reply;
            try {
                reply = vondi::SymbolCountResult::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            const std::size_t added =
                editor.addCountedSymbols(reply.instances, reply.identity, countName(reply), reply.picked).size();
            mustRead(countToast(reply, added));
            break;
        }
        default: {
            DrawingCandidatesResult reply;
            try {
                reply = DrawingCandidatesResult::fromJson(body);
            } catch (const std::exception&) {
                return;
            }
            editor.setCandidates(reply);
            for (const DrawingCandidate& candidate : reply.candidates) {
                if (!editor.toggleCandidatePick(candidate)) mustRead(refusedCandidateText(candidate.kind));
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Json body = Json::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), nullptr, false);
    if (body.is_discarded()) return 0;
    PdfMeasurementEditorController editor([] { return DrawingLayerTarget{std::string("Walls"), std::nullopt}; }, [] {},
                                          [](const vondi::AnnotationPtr&) {}, [](const std::vector<vondi::AnnotationPtr>&) {});
    editor.pageSize = {600, 800};
    editor.startSession({}, "page", 2, "A1", "result", 100);
    handle(data[0] % 6, body, editor);
    return 0;
}

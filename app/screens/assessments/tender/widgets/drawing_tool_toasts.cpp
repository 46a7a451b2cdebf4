#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/record_read.h"
#include "app/services/api/pdf_pages_api.h"

#include "vondi_common/models/symbol_count_result.h"

#include <cmath>
#include <map>
#include <vector>

namespace quillory {

std::string coveringName(const TracedRegionCovering& covering) {
    std::string words = "covered surface";
    if (covering.kind == "ruled") words = "evenly ruled surface";
    else if (covering.kind == "texture") words = "surface of repeated marks";
    else if (covering.kind == "solid") words = "flat-toned surface";
    else if (covering.kind == "tiled") words = "stamped pattern";
    if (!covering.layer.empty()) words += " on " + covering.layer;
    return words;
}

std::string tracedRegionToast(const TracedRegion& region) {
    const std::string area =
        region.areaM2 > 0 ? fixedText(region.areaM2, 2) + " m²" : std::string("no area (this page has no scale yet)");
    if (region.isCovered() && region.covering)
        return "Measured the " + coveringName(*region.covering) + " — " + area +
               " (the extent of what covers it, not a drawn boundary)";
    const std::string coveringSuffix = region.covering ? " on " + coveringName(*region.covering) : std::string();
    if (region.edges.empty()) return "Traced the drawn outline — " + area + coveringSuffix;

    const std::size_t onInk = region.sidesOnDrawnInk();
    const std::size_t sides = region.edges.size();
    const std::string gaps =
        region.gapClosedMM > 0 ? ", gaps up to " + fixedText(region.gapClosedMM, 1) + " mm closed" : std::string();
    if (onInk == sides) return "Measured to the walls — " + area + " (every side on drawn line work" + gaps + ")" + coveringSuffix;

    std::vector<std::string> widths;
    for (const TracedRegionOpening& opening : region.openings())
        if (opening.widthMM > 0) widths.push_back(fixedText(opening.widthMM, 0) + " mm");
    std::string openingText;
    if (widths.size() == 1) {
        openingText = "; the opening is " + widths.front() + " wide";
    } else if (!widths.empty()) {
        openingText = "; the openings are ";
        for (std::size_t i = 0; i < widths.size(); ++i) openingText += (i ? " and " : "") + widths[i];
        openingText += " wide";
    }
    std::size_t drawn = 0;
    for (const TracedRegionEdge& edge : region.edges)
        if (edge.added) ++drawn;
    std::string dashed;
    if (drawn == 0) dashed = "the dashed sides are openings";
    else if (drawn == sides - onInk) dashed = "the dashed sides are the boundaries you drew";
    else dashed = "the dashed sides are openings and the " + std::to_string(drawn) + " you drew";
    return "Measured to the walls — " + area + " (" + std::to_string(onInk) + " of " + std::to_string(sides) +
           " sides on drawn line work" + gaps + "; " + dashed + " — drag their corners to correct them" + openingText +
           ")";
}

std::string alikeToast(const TracedRegionResult& reply, std::size_t added) {
    double total = 0;
    if (reply.parts) {
        total = reply.totalAreaM2;
    } else {
        for (const TracedRegion& region : reply.regions) total += region.areaM2;
    }
    const std::string areaText =
        total > 0 ? " — " + fixedText(total, 2) + " m² in total" : std::string(" (this page has no scale yet)");
    const std::string count = added == 1 ? std::string("1 area") : std::to_string(added) + " areas";
    if (reply.elsewhere.empty()) return "Took " + count + " drawn the same way" + areaText;
    double elsewhere = 0;
    for (const TracedRegion& region : reply.elsewhere) elsewhere += region.areaM2;
    const std::string more = std::to_string(reply.elsewhere.size()) + " more" +
                             (elsewhere > 0 ? " (" + fixedText(elsewhere, 2) + " m²)" : std::string());
    return "Took " + count + " drawn the same way" + areaText + "; " + more +
           " of the same material sits outside your box — widen it if that is yours too";
}

}  // namespace quillory

namespace quillory {

std::string wholePercent(double fraction) {
    const double percent = fraction * 100;
    return std::isfinite(percent) ? fixedText(percent, 0) : std::string("0");
}

std::string pageSpaceToast(const PageSpace& space) {
    const std::string name = space.name().empty() ? std::string("Space") : space.name();
    return name + " measured — " + fixedText(space.areaM2, 2) + " m² (" + fixedText(space.lengthM, 2) + " m round, " +
           wholePercent(space.backedFraction) + "% of it on drawn line work)";
}

std::string outlinedCornersToast(const OutlinedCornersResult& outline) {
    const std::size_t corners = outline.corners.size();
    const std::size_t onCorners = outline.cornersOnDrawnCorners();
    const std::string area = outline.areaM2 > 0 ? fixedText(outline.areaM2, 2) + " m²"
                                                : std::string("no area (this page has no scale yet)");
    const std::string cornerText =
        onCorners >= corners ? std::string("every corner on a coordinate the drafter wrote")
                             : std::to_string(corners - onCorners) + " of " + std::to_string(corners) +
                                   " corners had nothing drawn within reach and stayed where you pointed";
    return "Outlined from " + std::to_string(corners) + " corners — " + area + " (" +
           wholePercent(outline.alongInkFraction) + "% of the perimeter on drawn line work; " + cornerText + ")";
}

std::string refusedCandidateText(CandidateKind kind) {
    switch (kind) {
        case CandidateKind::wall:
            return "That wall has no line on the drawing to file, so it cannot be filed from here.";
        case CandidateKind::opening:
            return "The wall that opening is cut into was not read on this page, so it cannot be filed from here.";
        case CandidateKind::space:
            return "A room is measured with the page spaces tool, not filed from here.";
    }
    return {};
}

}  // namespace quillory

namespace quillory {

namespace {

std::string memberLength(double totalMm) {
    return totalMm > 0 ? " — " + fixedText(totalMm / 1000, 2) + " m of member"
                       : std::string(" (this page has no scale yet, so they carry no length)");
}

}  // namespace

std::string countName(const vondi::SymbolCountResult& reply) {
    if (reply.picked >= 0 && static_cast<std::size_t>(reply.picked) < reply.instances.size()) {
        const std::string& nearby = reply.instances[static_cast<std::size_t>(reply.picked)].symbolNearby;
        if (!nearby.empty()) return nearby;
    }
    return "Count";
}

std::string countToast(const vondi::SymbolCountResult& reply, std::size_t added) {
    const std::string count = added == 1 ? std::string("1 of these") : std::to_string(added) + " of these";
    if (reply.fromBlocks()) return "Counted " + count + ", from the blocks the file itself places";
    return "Counted " + count +
           " by the shape their strokes draw — the file no longer carries its blocks here, so check the marks against "
           "the drawing";
}

std::string frameToast(const FrameRun& run, std::size_t added) {
    const std::string count = added == 1 ? std::string("1 length") : std::to_string(added) + " lengths";
    const std::string spacing =
        run.spacingMm > 0 ? ", set out at " + fixedText(run.spacingMm, 0) + " mm centres" : std::string();
    return "Marked " + count + memberLength(run.totalLengthMm) + spacing;
}

std::string boxToast(std::size_t runs, std::size_t lengths, double totalMm) {
    const std::string runText = runs == 1 ? std::string("1 set-out") : std::to_string(runs) + " set-outs";
    const std::string lengthText = lengths == 1 ? std::string("1 length") : std::to_string(lengths) + " lengths";
    return "Marked " + runText + ", " + lengthText + memberLength(totalMm);
}

std::vector<std::string> frameRunNames(const std::vector<FrameRun>& runs) {
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (const FrameRun& run : runs) {
        const std::string title = run.title();
        const int before = seen[title]++;
        names.push_back(before == 0 ? title : title + " (" + std::to_string(before + 1) + ")");
    }
    return names;
}

}  // namespace quillory

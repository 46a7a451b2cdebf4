// Marks made from the replies of the server's drawing tools: page spaces,
// outlines from corners, framing runs, counted symbols and traced regions.

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "engine/async/clock.h"
#include "vondi_common/models/symbol_count_result.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::AnnotationPiece;
using vondi::AnnotationPtr;
using vondi::Json;
using vondi::MarkPoint;

namespace {

// A point that is not finite would reach the saved body: such an outline is
// worth no mark.
bool worthAMark(const std::vector<MarkPoint>& ring) {
    return ring.size() >= 3 && std::all_of(ring.begin(), ring.end(), isFinitePoint);
}

Json pointsJson(const std::vector<MarkPoint>& ring) {
    Json list = Json::array();
    for (const MarkPoint& p : ring) list.push_back(Json::object({{"x", p.x}, {"y", p.y}}));
    return list;
}

// Rings with a point that is not finite are left out: they could not be saved.
Json holesJson(const std::vector<std::vector<MarkPoint>>& holes) {
    Json list = Json::array();
    for (const auto& ring : holes) {
        if (std::all_of(ring.begin(), ring.end(), isFinitePoint)) list.push_back(pointsJson(ring));
    }
    return list;
}

std::string countedLabel(const std::string& name, std::size_t count) { return name + " \u00d7" + std::to_string(count); }

MarkPoint ringCentroid(const std::vector<MarkPoint>& ring) {
    MarkPoint sum;
    for (const MarkPoint& p : ring) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const auto n = static_cast<double>(ring.size());
    return {sum.x / n, sum.y / n};
}

// Negative when a reads before b. Not transitive (rows chain by 0.01).
int byReadingOrder(MarkPoint a, MarkPoint b) {
    if (std::fabs(a.y - b.y) <= 0.01 && a.x != b.x) return a.x < b.x ? -1 : 1;
    if (a.y != b.y) return a.y < b.y ? -1 : 1;
    return 0;
}

// A stable bottom-up merge: n log n for large counts, within bounds for any
// comparator, and the comparator's own order whenever it is consistent (the
// server's positions decide that).
void inReadingOrder(std::vector<std::pair<MarkPoint, const vondi::SymbolInstance*>>& items) {
    const std::size_t n = items.size();
    std::vector<std::pair<MarkPoint, const vondi::SymbolInstance*>> merged(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t middle = std::min(low + width, n);
            const std::size_t high = std::min(middle + width, n);
            std::size_t left = low;
            std::size_t right = middle;
            std::size_t out = low;
            while (left < middle && right < high) {
                const bool rightFirst = byReadingOrder(items[left].first, items[right].first) > 0;
                merged[out++] = rightFirst ? items[right++] : items[left++];
            }
            while (left < middle) merged[out++] = items[left++];
            while (right < high) merged[out++] = items[right++];
        }
        items.swap(merged);
    }
}

}  // namespace

void PdfMeasurementEditorController::finishAdding_(bool advance) {
    selectedIndex_ = static_cast<MarkIndex>(annotations_.size()) - 1;
    pendingPick_.reset();
    if (advance) advancePalette_();
    afterMutation_();
}

AnnotationPtr PdfMeasurementEditorController::addPageSpace(const PageSpace& space) {
    if (!worthAMark(space.points)) return nullptr;
    snapshot_();
    std::vector<MarkPoint> points;
    for (const MarkPoint& p : space.points) points.push_back(clamped_(p));
    Json metadata = Json::object({{"type", "polygon"}});
    if (!space.holes.empty()) metadata["holes"] = holesJson(space.holes);
    Json info = Json::object({{"index", space.index},
                              {"areaM2", space.areaM2},
                              {"exactVertices", space.exactVertices},
                              {"backedFraction", space.backedFraction}});
    if (!space.labels.empty()) info["labels"] = Json(space.labels);
    if (!space.fillColour.empty()) info["fillColour"] = space.fillColour;
    metadata["pageSpace"] = std::move(info);
    auto mark = newFreeform_(std::move(points), true, withCurrentLayer_(metadata));
    const std::string name = space.name();
    if (!name.empty()) mark->label = name;
    annotations_.push_back(mark);
    spacePicks_.clear();
    finishAdding_(false);
    if (onAwaitFiling) onAwaitFiling({mark});
    return mark;
}

AnnotationPtr PdfMeasurementEditorController::addOutlinedCorners(const OutlinedCornersResult& outline) {
    if (!worthAMark(outline.points)) return nullptr;
    snapshot_();
    std::vector<MarkPoint> points;
    for (const MarkPoint& p : outline.points) points.push_back(clamped_(p));
    const auto sidesAlongInk = std::count_if(outline.sides.begin(), outline.sides.end(),
                                             [](const OutlineSide& side) { return side.alongInk; });
    Json metadata = Json::object({{"type", "polygon"}});
    metadata["cornerOutline"] = Json::object({{"corners", outline.corners.size()},
                                              {"onDrawnCorners", outline.cornersOnDrawnCorners()},
                                              {"alongInkFraction", outline.alongInkFraction},
                                              {"sidesAlongInk", static_cast<std::size_t>(sidesAlongInk)},
                                              {"sides", outline.sides.size()}});
    auto mark = newFreeform_(std::move(points), true, withCurrentLayer_(metadata));
    annotations_.push_back(mark);
    finishAdding_(false);
    return mark;
}

std::vector<AnnotationPtr> PdfMeasurementEditorController::addFramedRun(const FrameRun& run, const std::string& name) {
    std::vector<const FrameMember*> kept;
    for (const FrameMember& member : run.members) {
        if (worthAMark(member.ring)) kept.push_back(&member);
    }
    if (kept.empty()) return {};
    snapshot_();
    std::vector<AnnotationPtr> made;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        const FrameMember& member = *kept[j];
        std::vector<MarkPoint> points;
        for (const MarkPoint& p : member.ring) points.push_back(clamped_(p));
        Json metadata = Json::object({{"type", "frameMember"},
                                      {"layer", name},
                                      {"measurement", name},
                                      {"countIndex", j + 1},
                                      {"countTotal", kept.size()}});
        if (member.ring.size() == 4) {
            const auto& r = member.ring;
            AnnotationPiece centreLine;
            centreLine.start = {(r[0].x + r[3].x) / 2, (r[0].y + r[3].y) / 2};
            centreLine.end = {(r[1].x + r[2].x) / 2, (r[1].y + r[2].y) / 2};
            centreLine.from = "recovered";
            metadata["pieces"] = annotationPiecesToJson({centreLine});
        }
        if (member.lengthMm > 0) metadata["memberLengthMM"] = member.lengthMm;
        if (!member.componentId.empty()) metadata["componentId"] = member.componentId;
        if (!member.nearby.empty()) metadata["symbolNearby"] = member.nearby;
        auto mark = newFreeform_(std::move(points), true, std::move(metadata));
        if (j == 0) mark->label = countedLabel(name, kept.size());
        annotations_.push_back(mark);
        made.push_back(std::move(mark));
    }
    finishAdding_(true);
    return made;
}

std::vector<AnnotationPtr> PdfMeasurementEditorController::addCountedSymbols(
    const std::vector<vondi::SymbolInstance>& instances, const std::string& symbolIdentity, const std::string& name,
    std::int64_t pickedIndex) {
    std::vector<const vondi::SymbolInstance*> kept;
    for (const vondi::SymbolInstance& instance : instances) {
        if (worthAMark(instance.ring)) kept.push_back(&instance);
    }
    if (kept.empty()) return {};
    const vondi::SymbolInstance* labelled =
        pickedIndex >= 0 && static_cast<std::size_t>(pickedIndex) < kept.size() ? kept[pickedIndex] : kept.front();
    std::vector<std::pair<MarkPoint, const vondi::SymbolInstance*>> order;
    for (const auto* instance : kept) order.emplace_back(ringCentroid(instance->ring), instance);
    inReadingOrder(order);
    snapshot_();
    std::vector<AnnotationPtr> made;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const vondi::SymbolInstance& instance = *order[j].second;
        std::vector<MarkPoint> points;
        for (const MarkPoint& p : instance.ring) points.push_back(clamped_(p));
        Json metadata = Json::object({{"type", "symbolCount"},
                                      {"layer", name},
                                      {"symbolIdentity", symbolIdentity},
                                      {"countIndex", j + 1},
                                      {"countTotal", order.size()}});
        if (!instance.symbolNearby.empty()) metadata["symbolNearby"] = instance.symbolNearby;
        auto mark = newFreeform_(std::move(points), true, std::move(metadata));
        if (&instance == labelled) mark->label = countedLabel(name, order.size());
        annotations_.push_back(mark);
        made.push_back(std::move(mark));
    }
    finishAdding_(true);
    return made;
}

AnnotationPtr PdfMeasurementEditorController::annotationFor_(const TracedRegion& region) {
    std::vector<MarkPoint> points;
    for (const MarkPoint& p : region.points) points.push_back(clamped_(p));
    Json metadata = Json::object({{"type", "polygon"}});
    if (region.derived) {
        metadata["derivedBoundary"] = true;
    } else {
        metadata["tracedPolylineIndex"] = region.polylineIndex;
    }
    if (region.gapClosedMM > 0) metadata["gapClosedMM"] = region.gapClosedMM;
    if (!region.edges.empty()) {
        Json fits = Json::array();
        for (const TracedRegionEdge& edge : region.edges) {
            fits.push_back(edge.added ? "added" : edge.opening ? "opening" : edge.fitted ? "ink" : "none");
        }
        metadata["edgeFit"] = std::move(fits);
    }
    if (!region.holes.empty()) metadata["holes"] = holesJson(region.holes);
    if (const auto openings = region.openings(); !openings.empty()) {
        Json list = Json::array();
        for (const TracedRegionOpening& o : openings) {
            list.push_back(Json::object({{"edge", o.edge}, {"widthMM", o.widthMM}}));
        }
        metadata["openings"] = std::move(list);
    }
    if (!region.curves.empty()) {
        Json list = Json::array();
        for (const auto& op : region.curves) list.push_back(op.toJson());
        metadata["curves"] = std::move(list);
    }
    if (region.covering) metadata["covering"] = region.covering->toJson();
    if (const auto layer = layerTarget_().layer; layer && !metadata.contains("layer")) metadata["layer"] = *layer;
    auto mark = newFreeform_(std::move(points), true, std::move(metadata));
    if (!region.layer.empty()) mark->label = region.layer;
    return mark;
}

AnnotationPtr PdfMeasurementEditorController::addTracedRegion(const TracedRegion& region) {
    if (!worthAMark(region.points)) return nullptr;
    snapshot_();
    AnnotationPtr mark = annotationFor_(region);
    annotations_.push_back(mark);
    finishAdding_(false);
    if (onAwaitFiling) onAwaitFiling({mark});
    return mark;
}

std::vector<AnnotationPtr> PdfMeasurementEditorController::commitRegions_(
    const std::vector<const TracedRegion*>& regions, const std::optional<std::string>& group) {
    std::vector<AnnotationPtr> made;
    for (const TracedRegion* region : regions) {
        AnnotationPtr mark = annotationFor_(*region);
        if (group) {
            Json metadata = mark->metadata;
            metadata["group"] = *group;
            mark = clone_(mark, {.metadata = std::move(metadata)});
        }
        annotations_.push_back(mark);
        made.push_back(std::move(mark));
    }
    finishAdding_(true);
    return made;
}

namespace {

std::vector<const TracedRegion*> regionsWorthCommitting(const std::vector<TracedRegion>& regions) {
    std::vector<const TracedRegion*> kept;
    for (const TracedRegion& region : regions) {
        if (worthAMark(region.points)) kept.push_back(&region);
    }
    return kept;
}

}  // namespace

std::vector<AnnotationPtr> PdfMeasurementEditorController::addTracedRegions(const std::vector<TracedRegion>& regions) {
    const std::vector<const TracedRegion*> kept = regionsWorthCommitting(regions);
    if (kept.empty()) return {};
    snapshot_();
    std::vector<AnnotationPtr> made = commitRegions_(kept);
    if (onAwaitFiling) onAwaitFiling(made);
    return made;
}

std::vector<AnnotationPtr> PdfMeasurementEditorController::replaceWithCombined(const std::vector<TracedRegion>& regions,
                                                                              const std::optional<std::string>& name) {
    const std::vector<const TracedRegion*> kept = regionsWorthCommitting(regions);
    if (kept.empty()) return {};
    std::optional<std::string> label = name;
    if (!combinePicks_.empty()) {
        label.reset();
        const auto first = std::find_if(annotations_.begin(), annotations_.end(),
                                        [&](const AnnotationPtr& m) { return m->id == combinePicks_.front(); });
        if (first != annotations_.end()) label = (*first)->label;
    }
    snapshot_();
    const std::unordered_set<std::string> picked(combinePicks_.begin(), combinePicks_.end());
    std::erase_if(annotations_, [&](const AnnotationPtr& m) { return picked.contains(m->id); });
    combinePicks_.clear();
    spacePicks_.clear();
    std::optional<std::string> group;
    if (kept.size() >= 2) group = "combined_" + std::to_string(engine::Clock::current().wallNowMicros());
    std::vector<AnnotationPtr> made = commitRegions_(kept, group);
    if (!label || label->empty()) return made;
    const std::size_t firstNew = annotations_.size() - made.size();
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i] = clone_(made[i], {.label = label});
        annotations_[firstNew + i] = made[i];
    }
    notifyListeners();
    return made;
}

}  // namespace quillory

#include "app/models/drawing_tool_replies.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

using vondi::Json;
using vondi::numberOrZero;
using vondi::optionalBool;
using vondi::optionalText;
using vondi::optionalTruncatedInt;
using vondi::presentMember;
using vondi::readObjectList;
using vondi::readObjectListSkipping;
using vondi::requireObject;

namespace {

std::string trimmedToolText(const Json& json, std::string_view key) { return std::string(vondi::trimWhitespace(textOrEmpty(json, key))); }

bool toolFlag(const Json& json, std::string_view key) { return optionalBool(json, key).value_or(false); }

// A point of an outline reply: an object gives ("x", "y"), anything else the origin.
MarkPoint offsetOf(const Json& value) {
    if (!value.is_object()) return {};
    return {numberOrZero(value, "x"), numberOrZero(value, "y")};
}

std::vector<MarkPoint> offsetsOf(const Json& list) {
    std::vector<MarkPoint> out;
    for (const Json& element : list) {
        if (element.is_object()) out.push_back(offsetOf(element));
    }
    return out;
}

// The object elements of a list member as points; others are skipped.
std::vector<MarkPoint> offsetList(const Json& json, std::string_view key) {
    return readObjectListSkipping(json, key, offsetOf);
}

// The list elements of a list member, each read as a list of offsets;
// others are skipped.
std::vector<std::vector<MarkPoint>> offsetRings(const Json& json, std::string_view key) {
    std::vector<std::vector<MarkPoint>> out;
    const Json* list = presentMember(json, key);
    if (!list) return out;
    if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", key);
    for (const Json& ring : *list) {
        if (ring.is_array()) out.push_back(offsetsOf(ring));
    }
    return out;
}

// A candidate's polyline: list entries of two or more give a point from their
// first two, which must be numbers; other entries are skipped.
std::vector<MarkPoint> polylineOf(const Json& list, std::string_view key) {
    if (!list.is_array()) vondi::throwWrongType(list, "List<dynamic>?", key);
    std::vector<MarkPoint> out;
    for (const Json& entry : list) {
        if (entry.is_array() && entry.size() >= 2) out.push_back(pagePointOf(entry));
    }
    return out;
}

std::vector<MarkPoint> polylineMember(const Json& json, std::string_view key) {
    const Json* list = presentMember(json, key);
    return list ? polylineOf(*list, key) : std::vector<MarkPoint>{};
}

// The text elements of a list member, empty ones dropped.
std::vector<std::string> namesOf(const Json& json, std::string_view key) {
    checkLists(json, {key});
    return nonEmptyTextElements(json, key);
}

constexpr double kPickReach = 12;

}  // namespace

MarkPoint pagePointOf(const Json& value) {
    if (value.is_array() && value.size() >= 2) {
        if (!value[0].is_number()) vondi::throwWrongType(value[0], "num", "x");
        if (!value[1].is_number()) vondi::throwWrongType(value[1], "num", "y");
        return {value[0].get<double>(), value[1].get<double>()};
    }
    if (!value.is_object()) return {};
    return {numberOrZero(value, "x"), numberOrZero(value, "y")};
}

std::vector<MarkPoint> pagePointList(const Json& map, std::string_view key) {
    std::vector<MarkPoint> out;
    const Json* list = presentMember(map, key);
    if (!list) return out;
    if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", key);
    for (const Json& element : *list) {
        if (element.is_object() || element.is_array()) out.push_back(pagePointOf(element));
    }
    return out;
}

std::optional<vondi::MarkRect> SheetScaleRegion::rect_(const Json& json) {
    const Json* region = presentMember(json, "region");
    if (!region) return std::nullopt;
    if (!region->is_array()) vondi::throwWrongType(*region, "List<dynamic>?", "region");
    if (region->size() != 4) return std::nullopt;
    double sides[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& side = (*region)[i];
        if (!side.is_null() && !side.is_number()) vondi::throwWrongType(side, "num?", "region");
        sides[i] = side.is_null() ? 0 : side.get<double>();
    }
    return vondi::MarkRect{sides[0], sides[1], sides[2], sides[3]};
}

SheetScaleRegion SheetScaleRegion::fromJson(const Json& json) {
    requireObject(json);
    checkNumbers(json, {"scaleDenominator", "scaleConfidence"});
    checkTexts(json, {"verdict", "explanation"});
    (void)rect_(json);
    return {};
}

SheetScale SheetScale::fromJson(const Json& json) {
    requireObject(json);
    SheetScale out;
    out.found = memberIsTrue(json, "found");
    out.scaleDenominator = numberOrZero(json, "scaleDenominator");
    if (auto format = optionalText(json, "paperFormat")) out.paperFormat = std::move(*format);
    out.regions = readObjectList(json, "regions", SheetScaleRegion::fromJson).size();
    out.message = textOrEmpty(json, "message");
    checkNumbers(json, {"scaleConfidence", "pageWidth", "pageHeight"});
    checkTexts(json, {"verdict", "explanation"});
    return out;
}

namespace {

struct CandidateKindNames {
    CandidateKind kind;
    std::string_view wire;
    std::string_view label;
};

constexpr CandidateKindNames kCandidateKinds[] = {
    {CandidateKind::wall, "wall", "Wall"},
    {CandidateKind::opening, "opening", "Opening"},
    {CandidateKind::space, "space", "Room"},
};

const CandidateKindNames& candidateKindNames(CandidateKind kind) {
    for (const CandidateKindNames& names : kCandidateKinds) {
        if (names.kind == kind) return names;
    }
    return kCandidateKinds[0];
}

}  // namespace

std::string_view candidateKindWire(CandidateKind kind) { return candidateKindNames(kind).wire; }

std::string_view candidateKindLabel(CandidateKind kind) { return candidateKindNames(kind).label; }

CandidateKind candidateKindFromWire(std::string_view wire) {
    for (const CandidateKindNames& names : kCandidateKinds) {
        if (names.wire == wire) return names.kind;
    }
    throw vondi::FormatException("Unknown candidate kind: " + std::string(wire));
}

DrawingCandidate DrawingCandidate::fromJson(const Json& json) {
    requireObject(json);
    DrawingCandidate out;
    out.id = vondi::requiredText(json, "id");
    out.kind = candidateKindFromWire(vondi::requiredText(json, "kind"));
    out.chain = polylineMember(json, "chain");
    out.ring = polylineMember(json, "ring");
    if (const Json* holes = presentMember(json, "holes")) {
        if (!holes->is_array()) vondi::throwWrongType(*holes, "List<dynamic>?", "holes");
        for (const Json& hole : *holes) out.holes.push_back(hole.is_null() ? std::vector<MarkPoint>{} : polylineOf(hole, "holes"));
    }
    if (const Json* point = presentMember(json, "point"); point && point->is_array() && point->size() >= 2) {
        out.point = pagePointOf(*point);
    }
    out.lengthM = numberOrZero(json, "lengthM");
    out.areaM2 = numberOrZero(json, "areaM2");
    out.widthM = numberOrZero(json, "widthM");
    out.thicknessMM = numberOrZero(json, "thicknessMM");
    out.penClass = optionalTruncatedInt(json, "penClass");
    out.labels = namesOf(json, "labels");
    out.lettering = namesOf(json, "lettering");
    (void)namesOf(json, "layers");
    out.openingKind = textOrEmpty(json, "openingKind");
    out.hostWallId = textOrEmpty(json, "hostWallId");
    out.markId = textOrEmpty(json, "markId");
    out.external = toolFlag(json, "external");
    out.filable = toolFlag(json, "filable");
    out.sides = readObjectList(json, "sides", [](const Json& side) {
        checkTexts(side, {"spaceId"});
        return CandidateSide{toolFlag(side, "outside"), namesOf(side, "names"), numberOrZero(side, "faceLengthM")};
    });
    checkTexts(json, {"confidence"});
    return out;
}

std::string candidateKindText(CandidateKind kind) { return "CandidateKind." + std::string(candidateKindWire(kind)); }

std::string snapKindText(SnapKind kind) {
    switch (kind) {
    case SnapKind::vertex: return "SnapKind.vertex";
    case SnapKind::edge: return "SnapKind.edge";
    case SnapKind::none: break;
    }
    return "SnapKind.none";
}

double scaledDistance(MarkPoint a, MarkPoint b, MarkSize size) {
    return std::hypot((b.x - a.x) * size.width, (b.y - a.y) * size.height);
}

MarkPoint nearestOnSegment(MarkPoint a, MarkPoint b, MarkPoint p, MarkSize size) {
    const double dx = (b.x - a.x) * size.width;
    const double dy = (b.y - a.y) * size.height;
    const double squared = dx * dx + dy * dy;
    if (squared == 0) return a;
    const double px = (p.x - a.x) * size.width;
    const double py = (p.y - a.y) * size.height;
    const double t = std::clamp((px * dx + py * dy) / squared, 0.0, 1.0);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double distanceToPolyline(const std::vector<MarkPoint>& points, MarkPoint p, MarkSize size) {
    double best = std::numeric_limits<double>::infinity();
    if (points.size() == 1) return scaledDistance(points.front(), p, size);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = scaledDistance(nearestOnSegment(points[i - 1], points[i], p, size), p, size);
        // A NaN distance never wins.
        if (d < best) best = d;
    }
    return best;
}

bool ringContains(const std::vector<MarkPoint>& ring, MarkPoint p) {
    if (ring.size() < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const MarkPoint a = ring[i];
        const MarkPoint b = ring[j];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

namespace {

bool insideOutsideHoles(const std::vector<MarkPoint>& ring, const std::vector<std::vector<MarkPoint>>& holes,
                        MarkPoint p) {
    if (!ringContains(ring, p)) return false;
    for (const std::vector<MarkPoint>& hole : holes) {
        if (ringContains(hole, p)) return false;
    }
    return true;
}

std::vector<MarkPoint> closedRing(const std::vector<MarkPoint>& ring) {
    std::vector<MarkPoint> closed = ring;
    closed.push_back(ring.front());
    return closed;
}

}  // namespace

double DrawingCandidate::distanceTo(MarkPoint p, MarkSize size, double wallHalfWidthPx) const {
    const double infinity = std::numeric_limits<double>::infinity();
    switch (kind) {
    case CandidateKind::wall: {
        const double d = distanceToPolyline(chain, p, size) - wallHalfWidthPx;
        return d < 0 ? 0 : d;
    }
    case CandidateKind::opening: return point ? scaledDistance(*point, p, size) : infinity;
    case CandidateKind::space:
        if (ring.size() < 3) return infinity;
        if (insideOutsideHoles(ring, holes, p)) return 0;
        return distanceToPolyline(closedRing(ring), p, size);
    }
    return infinity;
}

std::string DrawingCandidate::title() const {
    const std::vector<std::string>& names = kind == CandidateKind::space ? labels : lettering;
    if (!names.empty()) return names.front();
    if (kind == CandidateKind::opening && !openingKind.empty()) return openingKind;
    return std::string(candidateKindLabel(kind));
}

DrawingChain DrawingChain::fromJson(const Json& json) {
    requireObject(json);
    DrawingChain out{vondi::requiredText(json, "id"), polylineMember(json, "points")};
    checkNumbers(json, {"lengthM", "thicknessM"});
    return out;
}

DrawingCandidatesResult DrawingCandidatesResult::fromJson(const Json& json) {
    requireObject(json);
    DrawingCandidatesResult out;
    const auto page = optionalTruncatedInt(json, "pageNumber");
    if (!page) vondi::throwWrongType(json["pageNumber"], "num", "pageNumber");
    out.pageNumber = *page;
    out.scaleDenominator = numberOrZero(json, "scaleDenominator");
    out.message = textOrEmpty(json, "message");
    checkTexts(json, {"scaleNote", "sheetKind", "ledgerSource"});
    out.candidates = readObjectList(json, "candidates", DrawingCandidate::fromJson);
    out.chains = readObjectList(json, "chains", DrawingChain::fromJson);
    return out;
}

std::size_t DrawingCandidatesResult::count(CandidateKind kind) const {
    return static_cast<std::size_t>(std::count_if(candidates.begin(), candidates.end(),
                                                  [kind](const DrawingCandidate& c) { return c.kind == kind; }));
}

const DrawingCandidate* DrawingCandidatesResult::byId(std::string_view id) const {
    if (id.empty()) return nullptr;
    for (const DrawingCandidate& candidate : candidates) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

const DrawingCandidate* DrawingCandidatesResult::candidateAt(MarkPoint point, MarkSize size,
                                                             const std::function<double(double)>& thicknessPx) const {
    double best = kPickReach;
    const DrawingCandidate* chosen = nullptr;
    for (const DrawingCandidate& candidate : candidates) {
        if (candidate.kind == CandidateKind::space) continue;
        const double d = candidate.distanceTo(point, size, thicknessPx(candidate.thicknessMM) / 2);
        const bool opening = candidate.kind == CandidateKind::opening;
        if ((!chosen && d <= kPickReach) || d < best || (chosen && d == best && opening)) {
            chosen = &candidate;
            best = d;
        }
    }
    if (chosen) return chosen;
    for (const DrawingCandidate& candidate : candidates) {
        if (candidate.kind != CandidateKind::space || !(candidate.distanceTo(point, size) <= 0)) continue;
        if (!chosen || candidate.areaM2 < chosen->areaM2) chosen = &candidate;
    }
    return chosen;
}

std::vector<std::vector<MarkPoint>> DrawingCandidatesResult::snapLines() const {
    std::vector<std::vector<MarkPoint>> lines;
    for (const DrawingCandidate& candidate : candidates) {
        if (candidate.kind == CandidateKind::wall && candidate.chain.size() >= 2) lines.push_back(candidate.chain);
        if (candidate.kind == CandidateKind::space && candidate.ring.size() >= 3) lines.push_back(closedRing(candidate.ring));
    }
    for (const DrawingChain& chain : chains) {
        if (chain.points.size() >= 2) lines.push_back(chain.points);
    }
    return lines;
}

std::optional<CandidateSnap> CandidateSnapping::snapTo(const DrawingCandidatesResult& result, MarkPoint point,
                                                       MarkSize size) {
    double vertexBest = kPickReach;
    double edgeBest = kPickReach;
    std::optional<MarkPoint> vertex;
    std::optional<MarkPoint> edge;
    for (const std::vector<MarkPoint>& line : result.snapLines()) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double d = scaledDistance(line[i], point, size);
            if (d <= vertexBest) {
                vertexBest = d;
                vertex = line[i];
            }
            if (i == 0) continue;
            const MarkPoint nearest = nearestOnSegment(line[i - 1], line[i], point, size);
            const double e = scaledDistance(nearest, point, size);
            if (e <= edgeBest) {
                edgeBest = e;
                edge = nearest;
            }
        }
    }
    if (vertex) return CandidateSnap{SnapKind::vertex, *vertex};
    if (edge) return CandidateSnap{SnapKind::edge, *edge};
    return std::nullopt;
}

PageSpace PageSpace::fromJson(const Json& json) {
    requireObject(json);
    PageSpace out;
    out.index = optionalTruncatedInt(json, "index").value_or(0);
    out.points = offsetList(json, "points");
    out.holes = offsetRings(json, "holes");
    out.areaM2 = numberOrZero(json, "areaM2");
    out.lengthM = numberOrZero(json, "lengthM");
    out.backedFraction = numberOrZero(json, "backedFraction");
    out.labelPoint = {numberOrZero(json, "x"), numberOrZero(json, "y")};
    out.labels = namesOf(json, "labels");
    out.fillColour = textOrEmpty(json, "fillColour");
    out.exactVertices = toolFlag(json, "exactVertices");
    return out;
}

std::string PageSpace::name() const { return labels.empty() ? std::string() : labels.front(); }

PageSpacesResult PageSpacesResult::fromJson(const Json& json) {
    requireObject(json);
    PageSpacesResult out;
    out.success = toolFlag(json, "success");
    out.spaces = readObjectListSkipping(json, "cells", PageSpace::fromJson);
    out.message = textOrEmpty(json, "message");
    checkNumbers(json, {"totalAreaM2", "scaleDenominator"});
    checkTexts(json, {"geometrySource"});
    return out;
}

const PageSpace* PageSpacesResult::spaceAt(MarkPoint point) const {
    const PageSpace* chosen = nullptr;
    for (const PageSpace& space : spaces) {
        if (!insideOutsideHoles(space.points, space.holes, point)) continue;
        if (!chosen || space.areaM2 < chosen->areaM2) chosen = &space;
    }
    return chosen;
}

PlacedOutlineCorner PlacedOutlineCorner::fromJson(const Json& json) {
    requireObject(json);
    PlacedOutlineCorner out;
    if (auto kind = optionalText(json, "kind")) out.kind = std::move(*kind);
    if (const Json* point = presentMember(json, "point")) (void)offsetOf(*point);
    checkNumbers(json, {"movedMM"});
    (void)offsetList(json, "alternatives");
    return out;
}

OutlineSide OutlineSide::fromJson(const Json& json) {
    requireObject(json);
    OutlineSide out{toolFlag(json, "alongInk")};
    (void)optionalTruncatedInt(json, "from");
    (void)optionalTruncatedInt(json, "to");
    (void)offsetList(json, "bends");
    return out;
}

OutlinedCornersResult OutlinedCornersResult::fromJson(const Json& json) {
    requireObject(json);
    OutlinedCornersResult out;
    out.success = toolFlag(json, "success");
    out.points = offsetList(json, "points");
    out.corners = readObjectListSkipping(json, "corners", PlacedOutlineCorner::fromJson);
    out.sides = readObjectListSkipping(json, "sides", OutlineSide::fromJson);
    out.areaM2 = numberOrZero(json, "areaM2");
    out.alongInkFraction = numberOrZero(json, "alongInkFraction");
    out.message = textOrEmpty(json, "message");
    checkNumbers(json, {"lengthM", "scaleDenominator"});
    checkTexts(json, {"geometrySource"});
    return out;
}

std::size_t OutlinedCornersResult::cornersOnDrawnCorners() const {
    std::size_t count = 0;
    for (const PlacedOutlineCorner& corner : corners) count += corner.onDrawnCorner() ? 1 : 0;
    return count;
}

FrameMember FrameMember::fromJson(const Json& json) {
    requireObject(json);
    FrameMember out;
    if (const Json* ring = presentMember(json, "ring")) {
        if (!ring->is_array()) vondi::throwWrongType(*ring, "List<dynamic>?", "ring");
        for (const Json& point : *ring) out.ring.push_back(pagePointOf(point));
    }
    out.lengthMm = numberOrZero(json, "length_mm");
    out.nearby = trimmedToolText(json, "nearby");
    out.componentId = trimmedToolText(json, "component_id");
    if (const Json* point = presentMember(json, "point")) pagePointOf(*point);
    checkNumbers(json, {"thickness_mm"});
    return out;
}

FrameRun FrameRun::fromJson(const Json& json) {
    requireObject(json);
    FrameRun out;
    out.members = readObjectList(json, "members", FrameMember::fromJson);
    out.layer = trimmedToolText(json, "layer");
    out.totalLengthMm = numberOrZero(json, "total_length_mm");
    out.spacingMm = numberOrZero(json, "spacing_mm");
    checkLists(json, {"witnesses", "shares_ink_with"});
    for (const std::string& witness : textElements(json, "witnesses")) {
        std::string trimmed(vondi::trimWhitespace(witness));
        if (!trimmed.empty()) out.witnesses.push_back(std::move(trimmed));
    }
    out.name = trimmedToolText(json, "name");
    checkTexts(json, {"class_id", "identity", "drawn_as"});
    checkNumbers(json, {"count"});
    vondi::optionalDoubleList(json, "shares_ink_with");
    return out;
}

std::string FrameRun::title() const {
    if (!name.empty()) return name;
    if (!witnesses.empty()) return witnesses.front();
    if (!layer.empty()) return layer;
    return "Run of member";
}

PageFrame PageFrame::fromJson(const Json& json) {
    requireObject(json);
    PageFrame out;
    out.runs = readObjectList(json, "runs", FrameRun::fromJson);
    out.picked = optionalTruncatedInt(json, "picked").value_or(-1);
    out.message = trimmedToolText(json, "message");
    checkBools(json, {"success"});
    checkNumbers(json, {"memberCount", "totalLengthMM", "scaleDenominator"});
    return out;
}

TracedRegionCovering TracedRegionCovering::fromJson(const Json& json) {
    requireObject(json);
    TracedRegionCovering out;
    out.kind = textOrEmpty(json, "kind");
    checkLists(json, {"directions"});
    if (const Json* directions = presentMember(json, "directions")) {
        for (const Json& direction : *directions) {
            if (direction.is_number()) out.directions.push_back(direction.get<double>());
        }
    }
    out.pitchMM = numberOrZero(json, "pitchMM");
    out.tone = numberOrZero(json, "tone");
    out.layer = textOrEmpty(json, "layer");
    return out;
}

TracedRegionEdge TracedRegionEdge::fromJson(const Json& json) {
    requireObject(json);
    if (const Json* ink = presentMember(json, "ink"); ink && ink->is_object()) checkNumbers(*ink, {"x1", "y1", "x2", "y2"});
    return {toolFlag(json, "fitted"), toolFlag(json, "opening"), toolFlag(json, "added"), numberOrZero(json, "widthMM")};
}

TracedRegion TracedRegion::fromJson(const Json& json) {
    requireObject(json);
    vondi::ReadDepthGuard depth;
    TracedRegion out;
    out.polylineIndex = optionalTruncatedInt(json, "polylineIndex").value_or(-1);
    out.points = offsetList(json, "points");
    for (std::vector<MarkPoint>& ring : offsetRings(json, "holes")) {
        if (ring.size() > 2) out.holes.push_back(std::move(ring));
    }
    out.curves = readObjectListSkipping(json, "curves", vondi::TracedRegionCurveOp::fromJson);
    out.areaM2 = numberOrZero(json, "areaM2");
    out.derived = toolFlag(json, "derived");
    out.gapClosedMM = numberOrZero(json, "gapClosedMM");
    out.edges = readObjectListSkipping(json, "edges", TracedRegionEdge::fromJson);
    out.layer = textOrEmpty(json, "layer");
    out.covering = vondi::readIfObject(json, "covering", TracedRegionCovering::fromJson);
    out.source = textOrEmpty(json, "source");
    checkNumbers(json, {"lengthM"});
    return out;
}

std::vector<TracedRegionOpening> TracedRegion::openings() const {
    std::vector<TracedRegionOpening> out;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (edges[i].opening && edges[i].widthMM >= 600) out.push_back({i, edges[i].widthMM});
    }
    return out;
}

std::size_t TracedRegion::sidesOnDrawnInk() const {
    return static_cast<std::size_t>(std::count_if(edges.begin(), edges.end(), [](const TracedRegionEdge& edge) {
        return edge.fitted && !edge.opening && !edge.added;
    }));
}

SnappedMeasurementPoint SnappedMeasurementPoint::fromJson(const Json& json) {
    requireObject(json);
    SnappedMeasurementPoint out;
    if (const Json* point = presentMember(json, "point")) out.point = pagePointOf(*point);
    const std::string kind = textOrEmpty(json, "kind");
    out.kind = kind == "vertex" ? SnapKind::vertex : kind == "edge" ? SnapKind::edge : SnapKind::none;
    out.movedMM = numberOrZero(json, "movedMM");
    return out;
}

SnappedMeasurementEdge SnappedMeasurementEdge::fromJson(const Json& json) {
    requireObject(json);
    SnappedMeasurementEdge out;
    out.from = optionalTruncatedInt(json, "from").value_or(0);
    out.to = optionalTruncatedInt(json, "to").value_or(0);
    out.lengthMM = numberOrZero(json, "lengthMM");
    out.confirmation = vondi::readObject(json, "confirmation", [](const Json& c) {
        return PrintedDimensionConfirmation{textOrEmpty(c, "text"), numberOrZero(c, "printedMM"),
                                            numberOrZero(c, "measuredMM"), numberOrZero(c, "deltaMM"),
                                            toolFlag(c, "agrees")};
    });
    return out;
}

}  // namespace quillory

#include "app/models/drawing_tool_replies.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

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
    out.chain = pagePointList(json, "chain");
    out.ring = pagePointList(json, "ring");
    out.lengthM = numberOrZero(json, "lengthM");
    out.areaM2 = numberOrZero(json, "areaM2");
    checkLists(json, {"labels", "lettering"});
    out.labels = textElements(json, "labels");
    out.lettering = textElements(json, "lettering");
    out.openingKind = textOrEmpty(json, "openingKind");
    return out;
}

std::string DrawingCandidate::title() const {
    const std::vector<std::string>& names = kind == CandidateKind::space ? labels : lettering;
    if (!names.empty()) return names.front();
    if (kind == CandidateKind::opening && !openingKind.empty()) return openingKind;
    return std::string(candidateKindLabel(kind));
}

DrawingCandidatesResult DrawingCandidatesResult::fromJson(const Json& json) {
    requireObject(json);
    DrawingCandidatesResult out;
    const auto page = optionalTruncatedInt(json, "pageNumber");
    if (!page) vondi::throwWrongType(json["pageNumber"], "num", "pageNumber");
    out.pageNumber = *page;
    out.scaleDenominator = numberOrZero(json, "scaleDenominator");
    out.message = textOrEmpty(json, "message");
    out.candidates = readObjectList(json, "candidates", DrawingCandidate::fromJson);
    out.chains = readObjectList(json, "chains", [](const Json& chain) { return chain; });
    return out;
}

PageSpace PageSpace::fromJson(const Json& json) {
    requireObject(json);
    PageSpace out;
    out.index = optionalTruncatedInt(json, "index").value_or(0);
    out.points = pagePointList(json, "points");
    out.areaM2 = numberOrZero(json, "areaM2");
    out.labels = nonEmptyTextElements(json, "labels");
    return out;
}

std::string PageSpace::name() const { return labels.empty() ? std::string() : labels.front(); }

PageSpacesResult PageSpacesResult::fromJson(const Json& json) {
    requireObject(json);
    PageSpacesResult out;
    out.success = toolFlag(json, "success");
    out.spaces = readObjectList(json, "cells", PageSpace::fromJson);
    out.message = textOrEmpty(json, "message");
    return out;
}

namespace {

// A point of an outline reply: an object gives ("x", "y"), anything else the origin.
MarkPoint offsetOf(const Json& value) {
    if (!value.is_object()) return {};
    return {numberOrZero(value, "x"), numberOrZero(value, "y")};
}

// The object elements of a list member as points; others are skipped.
std::vector<MarkPoint> offsetList(const Json& json, std::string_view key) {
    return readObjectListSkipping(json, key, offsetOf);
}

}  // namespace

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
    return {toolFlag(json, "fitted"), toolFlag(json, "opening"), toolFlag(json, "added"), numberOrZero(json, "widthMM")};
}

TracedRegion TracedRegion::fromJson(const Json& json) {
    requireObject(json);
    vondi::ReadDepthGuard depth;
    TracedRegion out;
    out.polylineIndex = optionalTruncatedInt(json, "polylineIndex").value_or(-1);
    out.points = pagePointList(json, "points");
    checkLists(json, {"holes", "curves"});
    if (const Json* holes = presentMember(json, "holes")) {
        for (const Json& hole : *holes) {
            if (!hole.is_array()) vondi::throwWrongType(hole, "List<dynamic>", "holes");
            std::vector<MarkPoint> ring;
            for (const Json& point : hole) {
                if (point.is_object() || point.is_array()) ring.push_back(pagePointOf(point));
            }
            if (ring.size() > 2) out.holes.push_back(std::move(ring));
        }
    }
    out.curves = readObjectList(json, "curves", [](const Json&) { return 0; }).size();
    out.areaM2 = numberOrZero(json, "areaM2");
    out.derived = toolFlag(json, "derived");
    out.gapClosedMM = numberOrZero(json, "gapClosedMM");
    out.edges = readObjectList(json, "edges", TracedRegionEdge::fromJson);
    out.layer = textOrEmpty(json, "layer");
    out.covering = vondi::readIfObject(json, "covering", TracedRegionCovering::fromJson);
    out.source = textOrEmpty(json, "source");
    return out;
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

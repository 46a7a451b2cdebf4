#include "vondi_common/models/traced_region_metadata.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <cmath>

namespace vondi {

namespace {

// The members a piece reader asks for, found in one pass over the piece
// (the first of a repeated key, as a look-up finds it): every outline of a
// page has its pieces read for each label.
struct PieceMembers {
    const Json* start = nullptr;
    const Json* end = nullptr;
    const Json* kind = nullptr;
    const Json* centre = nullptr;
    const Json* sweep = nullptr;
    const Json* radius = nullptr;
    const Json* radiusError = nullptr;
    const Json* from = nullptr;
};

PieceMembers pieceMembers(const Json& piece) {
    using namespace std::string_view_literals;
    PieceMembers found;
    for (const auto& [key, value] : piece.objectRef()) {
        const Json** slot = nullptr;
        if (key == "start"sv) slot = &found.start;
        else if (key == "end"sv) slot = &found.end;
        else if (key == "kind"sv) slot = &found.kind;
        else if (key == "centre"sv) slot = &found.centre;
        else if (key == "sweep_degrees"sv) slot = &found.sweep;
        else if (key == "radius_pts"sv) slot = &found.radius;
        else if (key == "radius_endpoint_error_pts"sv) slot = &found.radiusError;
        else if (key == "from"sv) slot = &found.from;
        if (slot && !*slot) *slot = &value;
    }
    return found;
}

const Json& pieceOrNull(const Json* value) {
    static const Json null = nullptr;
    return value ? *value : null;
}

// memberOrNull without a key text made for each look-up.
const Json& pieceMember(const Json& map, std::string_view key) {
    return pieceOrNull(map.is_object() ? map.findMember(key) : nullptr);
}

std::optional<double> optionalNumber(const Json* member, std::string_view key) {
    const Json& value = pieceOrNull(member);
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) throwWrongType(value, "num?", key);
    return value.get<double>();
}

// A piece's point: an array whose first two elements are numbers.
std::optional<MarkPoint> piecePoint(const Json& value) {
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
    return MarkPoint{value[0].get<double>(), value[1].get<double>()};
}

Json pointArray(const MarkPoint& p) { return Json::array({p.x, p.y}); }

// A value as its text form: a text as itself, null as "null", a number in its decimal form.
std::string textForm(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get<std::string>();
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: return marks::doubleText(value.get<double>());
        default: return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// A number, or the value's text form parsed as one; none when it is not a number.
std::optional<double> numberOrParsedText(const Json& value) {
    if (value.is_number()) return value.get<double>();
    // Absent is common: not worth a failed parse.
    if (value.is_null()) return std::nullopt;
    Json holder = Json::object();
    holder["v"] = textForm(value);
    try {
        return optionalDoubleOrText(holder, "v");
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::optional<double> finiteFraction(const Json& value) {
    std::optional<double> number = numberOrParsedText(value);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1) return std::nullopt;
    return number;
}

}  // namespace

Json AnnotationPiece::toJson() const {
    Json json = Json::object();
    json["kind"] = isArc ? "arc" : "line";
    json["from"] = from;
    json["start"] = pointArray(start);
    json["end"] = pointArray(end);
    if (isArc) {
        json["centre"] = pointArray(centre.value_or(MarkPoint{}));
        json["sweep_degrees"] = sweepDegrees;
        if (radiusPts) json["radius_pts"] = *radiusPts;
        if (radiusEndpointErrorPts) json["radius_endpoint_error_pts"] = *radiusEndpointErrorPts;
    }
    return json;
}

TracedRegionCurveOp TracedRegionCurveOp::fromJson(const Json& json) {
    TracedRegionCurveOp op;
    const Json& kind = memberOrNull(json, "kind");
    if (!kind.is_null() && !kind.is_string()) throwWrongType(kind, "String?", "kind");
    if (kind.is_string()) op.kind = kind.get<std::string>();
    op.point = {numberOrZero(json, "x"), numberOrZero(json, "y")};
    if (op.kind == "curveto") {
        op.ctrl1 = MarkPoint{numberOrZero(json, "ctrl1X"), numberOrZero(json, "ctrl1Y")};
        op.ctrl2 = MarkPoint{numberOrZero(json, "ctrl2X"), numberOrZero(json, "ctrl2Y")};
    }
    return op;
}

Json TracedRegionCurveOp::toJson() const {
    Json json = Json::object();
    json["kind"] = kind;
    json["x"] = point.x;
    json["y"] = point.y;
    if (ctrl1) {
        json["ctrl1X"] = ctrl1->x;
        json["ctrl1Y"] = ctrl1->y;
    }
    if (ctrl2) {
        json["ctrl2X"] = ctrl2->x;
        json["ctrl2Y"] = ctrl2->y;
    }
    return json;
}

std::optional<std::string> annotationGroupId(const Json& metadata) {
    const Json& group = memberOrNull(metadata, "group");
    if (!group.is_string()) return std::nullopt;
    std::string id = marks::trimmed(group.get_ref<const std::string&>());
    if (id.empty()) return std::nullopt;
    return id;
}

std::vector<AnnotationPiece> annotationPieces(const Json& metadata) {
    const Json& list = pieceMember(metadata, "pieces");
    if (!list.is_array()) return {};
    std::vector<AnnotationPiece> pieces;
    pieces.reserve(list.size());
    for (const Json& element : list) {
        if (!element.is_object()) return {};
        const PieceMembers members = pieceMembers(element);
        std::optional<MarkPoint> start = piecePoint(pieceOrNull(members.start));
        std::optional<MarkPoint> end = piecePoint(pieceOrNull(members.end));
        if (!start || !end) return {};
        AnnotationPiece piece;
        piece.start = *start;
        piece.end = *end;
        const Json& kind = pieceOrNull(members.kind);
        if (kind.is_string() && kind.get_ref<const std::string&>() == "arc") {
            std::optional<MarkPoint> centre = piecePoint(pieceOrNull(members.centre));
            const Json& sweep = pieceOrNull(members.sweep);
            if (!centre || !sweep.is_number()) return {};
            // A metadata value built in code can hold an infinite sweep, which no arc has.
            if (sweep.get<double>() == 0 || !std::isfinite(sweep.get<double>())) return {};
            piece.isArc = true;
            piece.centre = centre;
            piece.sweepDegrees = sweep.get<double>();
            piece.radiusPts = optionalNumber(members.radius, "radius_pts");
            piece.radiusEndpointErrorPts = optionalNumber(members.radiusError, "radius_endpoint_error_pts");
        }
        const Json& from = pieceOrNull(members.from);
        if (from.is_string()) piece.from = from.stringRef();
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<AnnotationOpening> annotationOpenings(const Json& metadata) {
    const Json& list = memberOrNull(metadata, "openings");
    if (!list.is_array()) return {};
    std::vector<AnnotationOpening> openings;
    for (const Json& element : list) {
        const Json& edge = memberOrNull(element, "edge");
        if (!edge.is_number()) continue;
        const std::int64_t index =
            edge.is_number_float() ? marks::truncateToInt(edge.get<double>())
            : edge.is_number_unsigned() ? marks::truncateToInt(static_cast<double>(edge.get<std::uint64_t>()))
                                        : edge.get<std::int64_t>();
        openings.push_back({index, numberOrZero(element, "widthMM")});
    }
    return openings;
}

std::vector<std::vector<MarkPoint>> annotationHoles(const Json& metadata) {
    const Json& list = pieceMember(metadata, "holes");
    if (!list.is_array()) return {};
    std::vector<std::vector<MarkPoint>> holes;
    for (const Json& ringValue : list) {
        if (!ringValue.is_array()) continue;
        std::vector<MarkPoint> ring;
        for (const Json& point : ringValue) {
            if (!point.is_object()) continue;
            ring.push_back({numberOrZero(point, "x"), numberOrZero(point, "y")});
        }
        if (ring.size() > 2) holes.push_back(std::move(ring));
    }
    return holes;
}

std::vector<std::string> annotationEdgeFits(const Json& metadata) {
    const Json& list = memberOrNull(metadata, "edgeFit");
    if (!list.is_array()) return {};
    std::vector<std::string> fits;
    fits.reserve(list.size());
    for (const Json& element : list) fits.push_back(textForm(element));
    return fits;
}

std::vector<TracedRegionCurveOp> annotationCurveOps(const Json& metadata) {
    const Json& list = memberOrNull(metadata, "curves");
    if (!list.is_array()) return {};
    std::vector<TracedRegionCurveOp> ops;
    for (const Json& element : list) {
        if (element.is_object()) ops.push_back(TracedRegionCurveOp::fromJson(element));
    }
    return ops;
}

std::optional<double> annotationPitchDegrees(const Json& metadata) {
    std::optional<double> pitch = numberOrParsedText(memberOrNull(metadata, "pitchDegrees"));
    // NaN ("NaN" as text) is no pitch either.
    if (!pitch || !(*pitch > 0 && *pitch < 90)) return std::nullopt;
    return pitch;
}

std::optional<MarkPoint> annotationLabelOffset(const Json& metadata) {
    const Json& offset = memberOrNull(metadata, "labelOffset");
    if (!offset.is_object()) return std::nullopt;
    std::optional<double> dx = finiteFraction(memberOrNull(offset, "dx"));
    std::optional<double> dy = finiteFraction(memberOrNull(offset, "dy"));
    if (!dx || !dy) return std::nullopt;
    return MarkPoint{*dx, *dy};
}

}  // namespace vondi

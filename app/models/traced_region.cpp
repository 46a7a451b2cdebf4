#include "app/models/traced_region.h"

#include <cmath>
#include <numbers>

namespace quillory {

using vondi::Json;
using vondi::MarkPoint;

Json annotationPiecesToJson(const std::vector<AnnotationPiece>& pieces) {
    Json out = Json::array();
    for (const AnnotationPiece& piece : pieces) out.push_back(piece.toJson());
    return out;
}

std::optional<std::vector<MarkPoint>> handPieceJoints(const std::vector<AnnotationPiece>& pieces,
                                                      const std::vector<MarkPoint>& points, bool closed) {
    if (pieces.empty()) return std::nullopt;
    for (const AnnotationPiece& piece : pieces) {
        if (!piece.isHand()) return std::nullopt;
    }
    const auto count = static_cast<std::ptrdiff_t>(points.size());
    const std::ptrdiff_t segments = closed ? count : count - 1;
    if (static_cast<std::ptrdiff_t>(pieces.size()) == segments) return std::nullopt;
    std::vector<MarkPoint> joints;
    joints.reserve(pieces.size() + 1);
    for (const AnnotationPiece& piece : pieces) joints.push_back(piece.start);
    if (!closed) joints.push_back(pieces.back().end);
    return joints;
}

namespace traced_region_detail {

PieceSpace::PieceSpace(vondi::MarkSize page) {
    if (page.width <= 0 || page.height <= 0) return;
    widthFactor = page.width;
    heightFactor = page.height;
}

MarkPoint PieceSpace::toPage(MarkPoint fraction) const { return {fraction.x * widthFactor, fraction.y * heightFactor}; }

MarkPoint PieceSpace::toFraction(MarkPoint page) const { return {page.x / widthFactor, page.y / heightFactor}; }

std::optional<MarkPoint> pointAtHalfSweep(const AnnotationPiece& arc, vondi::MarkSize page) {
    if (!arc.centre) return std::nullopt;
    const PieceSpace space(page);
    const MarkPoint c = space.toPage(*arc.centre);
    const MarkPoint s = space.toPage(arc.start);
    const double radius = std::hypot(s.x - c.x, s.y - c.y);
    const double angle = std::atan2(s.y - c.y, s.x - c.x) + arc.sweepDegrees * std::numbers::pi / 180 / 2;
    return space.toFraction({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
}

}  // namespace traced_region_detail

}  // namespace quillory

#pragma once

// Readers of the traced-outline keys in a mark's metadata map: pieces,
// openings, holes, edge fits, curves, pitch, group and label offset. They are
// tolerant: a missing or malformed value gives the empty result. Only a value
// of the wrong type where a number (or a curve's "kind" text) is required
// raises TypeError. Points are page fractions.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One piece of a traced outline: a straight line or a circular arc.
struct AnnotationPiece {
    bool isArc = false;
    MarkPoint start;
    MarkPoint end;
    // Arcs only.
    std::optional<MarkPoint> centre;
    // Signed; positive turns from +x toward +y (clockwise on the page). 0 for a line.
    double sweepDegrees = 0;
    // The server's radius in PDF points (1/72 inch).
    std::optional<double> radiusPts;
    std::optional<double> radiusEndpointErrorPts;
    // The piece's origin; "hand" for one drawn by hand in the editor.
    std::string from;

    bool isHand() const { return from == "hand"; }
    // "kind", "from", "start", "end", then for arcs "centre", "sweep_degrees"
    // and the radii that are set. Points as [x, y].
    Json toJson() const;

    bool operator==(const AnnotationPiece&) const = default;
};

// A gap of widthMM millimetres in outline edge `edge` (vertex edge to the next).
struct AnnotationOpening {
    std::int64_t edge = 0;
    double widthMM = 0;

    bool operator==(const AnnotationOpening&) const = default;
};

// One drawing operation of a smooth outline: "moveto", "lineto", "curveto"
// (with two control points) or "close".
struct TracedRegionCurveOp {
    std::string kind;
    MarkPoint point;
    std::optional<MarkPoint> ctrl1;
    std::optional<MarkPoint> ctrl2;

    // Control points are read for "curveto" only. Coordinates must be numbers
    // or null (null or absent gives 0); "kind" a text or null.
    static TracedRegionCurveOp fromJson(const Json& json);
    // "kind", "x", "y", then "ctrl1X", "ctrl1Y" and "ctrl2X", "ctrl2Y" when set.
    Json toJson() const;

    bool operator==(const TracedRegionCurveOp&) const = default;
};

// The reader's result, or its empty result when it raises: for callers that
// take malformed metadata (a number of the wrong type) as absent.
template <typename F>
auto readOrNothing(F read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

// "group", trimmed; none when blank or not a text.
std::optional<std::string> annotationGroupId(const Json& metadata);
// "pieces", all or nothing: one malformed element (an arc without a centre, or
// with a zero or non-finite sweep, is one) empties the list.
std::vector<AnnotationPiece> annotationPieces(const Json& metadata);
// "openings": objects with a numeric "edge" (fraction dropped) and "widthMM".
std::vector<AnnotationOpening> annotationOpenings(const Json& metadata);
// "holes": rings of more than 2 points.
std::vector<std::vector<MarkPoint>> annotationHoles(const Json& metadata);
// "edgeFit": the text form of each element ("ink", "null", "3").
std::vector<std::string> annotationEdgeFits(const Json& metadata);
// "curves": each object element read as a curve operation.
std::vector<TracedRegionCurveOp> annotationCurveOps(const Json& metadata);
// "pitchDegrees" (a number or a text holding one), strictly between 0 and 90.
std::optional<double> annotationPitchDegrees(const Json& metadata);
// "labelOffset" {"dx", "dy"}: both finite fractions within [-1, 1], else none.
std::optional<MarkPoint> annotationLabelOffset(const Json& metadata);

}  // namespace vondi

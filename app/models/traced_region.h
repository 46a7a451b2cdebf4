#pragma once

// The product's side of a traced outline's pieces, over the shared reader of
// a mark's metadata: writing the pieces back, the joints of pieces drawn by
// hand and the half-way point of an arc. Points are page fractions.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

using vondi::AnnotationPiece;

// Each piece's toJson, in order: the list the editor stores under "pieces".
vondi::Json annotationPiecesToJson(const std::vector<AnnotationPiece>& pieces);

// The joints to show for an outline made of pieces drawn by hand: the start
// of every piece, then for an open outline the end of the last. None when a
// piece was not drawn by hand, or when the pieces match the outline's
// segments one to one (the mark's points are the joints then).
std::optional<std::vector<vondi::MarkPoint>> handPieceJoints(const std::vector<AnnotationPiece>& pieces,
                                                             const std::vector<vondi::MarkPoint>& points,
                                                             bool closed);

// A roof pitch for people: "level" at 0 degrees or less, else the degrees,
// the run to one of rise and the slope in percent: "30.0° (1:1.7, 57.7%)".
std::string describePitch(double degrees);

// The pitch in degrees that a typed text names: "22.5°", "1 in 4", "1:4",
// "pitch 1:4", "25%" or a bare number of degrees. None when the text names
// no pitch from 0 to 85 degrees.
std::optional<double> parsePitchDegrees(std::string_view text);

// Both coordinates are finite numbers.
bool isFinitePoint(vondi::MarkPoint point);

// The arc from start through middle to end, fitted in page units of a page of
// the given size; from "hand". None when the page size is not finite and
// above 0, when the points are collinear or coincide, or the sweep is 0.
std::optional<AnnotationPiece> fitArcThroughPoints(vondi::MarkPoint start, vondi::MarkPoint middle,
                                                   vondi::MarkPoint end, vondi::MarkSize pageSize);

// Pieces that can be drawn: every point finite and every sweep finite and at
// most one full turn. Stored pieces beyond that would ask for unbounded work.
bool annotationPiecesUsable(const std::vector<AnnotationPiece>& pieces);

// The outline that follows the pieces: each piece's start, the inner points
// of each arc (32 segments a full turn), and for an open outline the last
// end. Empty for no pieces or pieces that are not usable.
std::vector<vondi::MarkPoint> flattenAnnotationPieces(const std::vector<AnnotationPiece>& pieces, bool closed,
                                                      vondi::MarkSize pageSize);

// The pieces moved onto new joints: piece i runs from points[i] to the next
// point; arcs are refitted through their old half-way point, and become
// lines keeping their origin when no arc fits. None when the pieces do not
// match the points one to one, or are not usable.
std::optional<std::vector<AnnotationPiece>> refitHandPieces(const std::vector<AnnotationPiece>& pieces,
                                                            const std::vector<vondi::MarkPoint>& points, bool closed,
                                                            vondi::MarkSize pageSize);

// The metadata of an outline corrected by hand: what the trace said about
// it is dropped (pieces too, unless all were drawn by hand) and
// "userCorrected" is set.
vondi::Json metadataWithoutTraceProvenance(const vondi::Json& metadata);

// The metadata with "labelOffset" set to the offset, or removed for (0, 0).
vondi::Json withAnnotationLabelOffset(const vondi::Json& metadata, vondi::MarkPoint offset);

// The piece geometry of this file builds on these.
namespace traced_region_detail {

// The scale between page fractions and page units for one page size. A width
// or height at or below zero scales one to one in both directions.
struct PieceSpace {
    explicit PieceSpace(vondi::MarkSize page);

    vondi::MarkPoint toPage(vondi::MarkPoint fraction) const;
    vondi::MarkPoint toFraction(vondi::MarkPoint page) const;

    double widthFactor = 1;
    double heightFactor = 1;
};

// The point of an arc half way along its sweep, as a page fraction; none for
// a piece without a centre. Worked in page units, so that the arc stays a
// circle on a page that is not square.
std::optional<vondi::MarkPoint> pointAtHalfSweep(const AnnotationPiece& arc, vondi::MarkSize page);

}  // namespace traced_region_detail

}  // namespace quillory

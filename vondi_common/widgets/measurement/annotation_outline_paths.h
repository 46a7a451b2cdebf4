#pragma once

// The overlay painter's own geometry: a mark's stroked outline, its filled
// region, its halo, the dashes of boundary lines and inexact traced edges,
// and the chip of a text mark. Points are screen pixels of the working page
// rectangle, which also scales the page fractions stored in metadata. Not a
// public interface: only the painter and its tests include it.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

class Json;

namespace annotation_outline {

struct FillRegion {
    CanvasPath path;
    CanvasFillRule rule = CanvasFillRule::nonZero;
};

// Metadata text at `key`, or empty when absent or not a text.
std::string metadataText(const Json& metadata, std::string_view key);

// Every coordinate of the points is finite.
bool allFinite(const std::vector<CanvasPoint>& points);
// The point held within a bound far outside the page, so cairo's fixed-point
// coordinates never overflow. Values that are not finite are kept.
CanvasPoint clampToPage(CanvasPoint p, const CanvasRect& page);

// The part [from, to] of the unit parameter of a→b that lies in the rectangle, or none.
std::optional<std::pair<double, double>> clipSegment(CanvasPoint a, CanvasPoint b, const CanvasRect& r);

// Grows the box over the point, or over every point the path can reach: a
// curve stays inside its control points, an arc inside its circle.
void extendBounds(CanvasRect& bounds, CanvasPoint p);
void extendBounds(CanvasRect& bounds, const CanvasPath& path);

// The rectangle, and the oval inscribed in it, spanned by two corners.
CanvasPath rectanglePath(CanvasPoint a, CanvasPoint b);
CanvasPath ovalPath(CanvasPoint a, CanvasPoint b);
// The colour with its opacity replaced.
std::uint32_t withAlpha(std::uint32_t color, double alpha);

std::optional<FillRegion> regionPath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                     const CanvasRect& page);
// Strokes the mark's outline (the halo under it, or the outline itself).
void drawAnnotationPath(MeasurementCanvas& canvas, const Annotation& mark,
                        const std::vector<CanvasPoint>& points, const CanvasStroke& paint,
                        const CanvasRect& page);
std::optional<CanvasPath> drawnOutlinePath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                           const CanvasRect& page, bool closed);
std::optional<CanvasPath> curveOutlinePath(const Annotation& mark, const CanvasRect& page);
std::optional<CanvasPath> piecesPath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                     const CanvasRect& page, bool closed);
CanvasPath freeformPath(const std::vector<CanvasPoint>& points, bool closed);
// Only meaningful for freeform marks; false for any other class.
bool freeformEncloses(const Annotation& mark, const std::vector<CanvasPoint>& points);
// `clip`, when given, is the visible area: dashes wholly outside it are not
// drawn, those inside are exactly the dashes of the whole line.
void drawSoftEdges(MeasurementCanvas& canvas, const Annotation& mark, const std::vector<CanvasPoint>& points,
                   const CanvasStroke& paint, const std::optional<CanvasRect>& clip = std::nullopt);
void drawDashedLine(MeasurementCanvas& canvas, CanvasPoint start, CanvasPoint end, const CanvasStroke& paint,
                    const std::optional<CanvasRect>& clip = std::nullopt);
void drawTextAnnotation(MeasurementCanvas& canvas, std::string_view text, CanvasPoint anchor,
                        std::uint32_t color);

}  // namespace annotation_outline
}  // namespace vondi

#pragma once

// What the photo measurement overlay knows without a widget: the screen's
// settings, the photo's real units, the gesture under way and the hit test
// of measured shapes and finished polygons. Positions are the overlay's own
// logical pixels (the area the photo is fitted into).

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {

namespace painter {
class PainterController;
}

// One labelled mark: a painter shape (no polygon index) or a finished polygon
// (drawable index −1).
struct LabelHitTarget {
    int drawableIndex = -1;
    std::optional<int> polygonIndex;
    bool operator==(const LabelHitTarget&) const = default;
};

// The photo's real units: its scale, the sheet it is taken to show, and the
// sizes that fit it on screen.
struct PhotoMeasurementScale {
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    std::optional<std::string> unitSystem;
    std::optional<MarkSize> imageSize;
    std::optional<MarkSize> containerSize;

    // All four of scale, paper format, image size and container size are known.
    bool canMeasure() const;
    // Real mm of a length in overlay pixels; none when the photo cannot be
    // measured, its paper format is unknown or it fits into nothing (an image
    // or container of zero size).
    std::optional<double> toMM(double pixels) const;
    // Real mm² of an area in overlay pixels²; none when toMM is.
    std::optional<double> areaToMM2(double squarePixels) const;
    // Real mm per overlay pixel, worked out once for a whole paint; none when toMM is.
    std::optional<double> millimetresPerPixel() const;
};

// The screen's description of the overlay.
struct MeasurementOverlaySettings {
    // "line", "rectangle", "polygon" and "draw" measure; "move", "select",
    // "erase" and any other tool are ignored.
    std::string currentTool;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    std::optional<std::string> unitSystem;
    std::optional<MarkSize> imageSize;
    std::optional<MarkSize> containerSize;
    // The polygon being drawn, and whether one is.
    std::vector<CanvasPoint> polygonPoints;
    bool isDrawingPolygon = false;
    std::vector<std::vector<CanvasPoint>> completedPolygons;
    // The painter's shapes that are measurements: only these are hit and labelled.
    std::set<int> measurementIndices;
    std::shared_ptr<painter::PainterController> painterController;
    std::optional<int> selectedDrawableIndex;
    std::optional<int> selectedPolygonIndex;
    // Display names, plain text.
    std::map<int, std::string> drawableNames;
    std::map<int, std::string> polygonNames;
    MeasurementLabelDetail labelDetail = MeasurementLabelDetail::full;

    PhotoMeasurementScale scale() const;
    bool canMeasure() const { return scale().canMeasure(); }
};

// The gesture under way and the mark under the mouse.
struct MeasurementOverlayGesture {
    std::optional<CanvasPoint> lineStart;
    std::optional<CanvasPoint> lineEnd;
    std::optional<CanvasPoint> polygonCursor;
    std::vector<CanvasPoint> freehandPoints;
    bool isDragging = false;
    std::optional<int> hoveredDrawableIndex;
    std::optional<int> hoveredPolygonIndex;
};

// Tolerance of the hit test in overlay pixels.
inline constexpr double kMeasurementHitTolerance = 12;
// A free-hand stroke whose ends are at most this far apart is closed.
inline constexpr double kClosedStrokeGap = 30;

double pointDistance(CanvasPoint a, CanvasPoint b);
double distanceToSegment(CanvasPoint p, CanvasPoint a, CanvasPoint b);
// The drawn end points of a line shape.
std::pair<CanvasPoint, CanvasPoint> lineShapeEnds(const painter::LineDrawable& line);
// A finished free-hand stroke of more than two points whose ends lie 0.001 to 30 px apart.
bool isClosedStroke(const std::vector<painter::Offset>& points);
CanvasPoint canvasPointOf(painter::Offset offset);

// The measured shape or finished polygon at point: shapes first in index
// order (only those in measurementIndices), then polygons by their edges; the
// first hit wins. None when the photo cannot be measured.
std::optional<LabelHitTarget> hitTestMeasurements(const MeasurementOverlaySettings& settings,
                                                  const std::vector<painter::Drawable>& drawables, CanvasPoint point);

// The overlay's pointer handlers. Each gives whether the gesture changed, so
// the layers repaint.
class MeasurementOverlayState {
public:
    const MeasurementOverlayGesture& gesture() const { return gesture_; }

    bool onPointerDown(const MeasurementOverlaySettings& settings, CanvasPoint position);
    bool onPointerMove(const MeasurementOverlaySettings& settings, CanvasPoint position);
    bool onPointerUp(const MeasurementOverlaySettings& settings, CanvasPoint position);
    bool onPointerHover(const MeasurementOverlaySettings& settings, const std::vector<painter::Drawable>& drawables,
                        CanvasPoint position);
    // The mouse left the overlay: the hover clears.
    bool onPointerExit();
    // The screen gave new settings: a tool change drops the gesture (not the hover).
    bool didUpdateSettings(const MeasurementOverlaySettings& previous, const MeasurementOverlaySettings& next);

private:
    MeasurementOverlayGesture gesture_;
};

}  // namespace vondi

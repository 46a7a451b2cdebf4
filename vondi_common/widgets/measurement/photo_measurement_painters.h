#pragma once

// The two painters of the photo measurement overlay: the labels of finished
// and live measurements with the selection highlight, and the rubber band of
// a polygon being drawn. They draw on a measurement canvas in the overlay's
// logical pixels.

#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"
#include "vondi_common/widgets/measurement/measurement_overlay_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct PhotoLabelColors {
    // Chips of area labels, of length labels, and the selection highlight.
    std::uint32_t area = 0xFFF59E0Bu;
    std::uint32_t length = 0xFF3B82F6u;
    std::uint32_t highlight = 0xFF3B82F6u;
};

// What one paint put on the canvas: a label's box and text, or a highlight's
// bounds (no text). Two paints that differ only in some of these differ on
// screen only inside their boxes.
struct PaintedLabel {
    CanvasRect box;
    std::string text;
    bool operator==(const PaintedLabel&) const = default;
};

// The areas to paint again when the screen shows `before` and should show
// `after`: the boxes of what is in one and not the other.
std::vector<CanvasRect> changedAreas(const std::vector<PaintedLabel>& before, const std::vector<PaintedLabel>& after);

// Measures text with kept layouts and draws nothing: a paint on it places
// every label as a real paint would, to find what a change moves.
class LayoutOnlyCanvas : public MeasurementCanvas {
public:
    explicit LayoutOnlyCanvas(LabelLayoutCache& layouts) : layouts_(layouts) {}
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void rotate(double) override {}
    void scale(double, double) override {}
    void fillPath(const CanvasPath&, std::uint32_t, CanvasFillRule) override {}
    void strokePath(const CanvasPath&, const CanvasStroke&) override {}
    CanvasSize measureText(std::string_view text, double fontSize, int weight) override;
    void drawText(std::string_view, const CanvasTextStyle&, const CanvasRect&) override {}

private:
    LabelLayoutCache& layouts_;
};

// Labels every measured mark in real units, the live measurement of the tool
// and the selected mark's highlight. One painter paints one pass; the labels
// of a pass keep clear of one another.
class MeasurementLabelPainter {
public:
    MeasurementLabelPainter(const MeasurementOverlaySettings& settings, const std::vector<painter::Drawable>& drawables,
                            const MeasurementOverlayGesture& gesture, PhotoLabelColors colors);

    // The marks that got a label in this paint, in painting order.
    std::vector<LabelHitTarget> paint(MeasurementCanvas& canvas, CanvasSize size);
    // Each later paint also lists what it drew there, in drawing order.
    void collectPainted(std::vector<PaintedLabel>* painted) { painted_ = painted; }

private:
    struct LabelOptions {
        bool dropIfCrowded = false;
        bool isArea = false;
        std::optional<double> maxWidth;
        bool rotated = false;
    };
    std::optional<CanvasRect> drawLabel(std::string_view text, CanvasPoint center, const LabelOptions& options);
    std::optional<double> toMM(double pixels) const;
    std::optional<std::string> lengthText(double pixels) const;
    std::optional<std::string> polygonAreaText(const std::vector<CanvasPoint>& points) const;

    void paintCompletedDrawables(std::vector<LabelHitTarget>& targets);
    bool paintCompletedLine(const painter::LineDrawable& line, const std::optional<std::string>& name);
    bool paintCompletedRectangle(const painter::RectangleDrawable& rect, const std::optional<std::string>& name);
    void paintCompletedFreeStyle(const painter::FreeStyleDrawable& stroke);
    bool paintCompletedPolygonArea(const std::vector<CanvasPoint>& points, const std::optional<std::string>& name);
    void paintHighlight(const CanvasPath& path);

    void paintLineMeasurement();
    void paintRectangleMeasurement();
    void paintPolygonMeasurement();
    void paintFreehandMeasurement();

    const MeasurementOverlaySettings& settings_;
    const std::vector<painter::Drawable>& drawables_;
    const MeasurementOverlayGesture& gesture_;
    PhotoLabelColors colors_;
    std::optional<std::string> unitSystem_;
    std::optional<double> mmPerPixel_;
    MeasurementCanvas* canvas_ = nullptr;
    std::vector<PaintedLabel>* painted_ = nullptr;
    // The labels drawn so far in this pass.
    LabelOccupiedList occupied_;
};

// The rubber band of a polygon being drawn: a dashed segment from the last
// vertex to the pointer, its length, and the circle that closes the polygon.
struct PolygonPreviewPainter {
    std::vector<CanvasPoint> points;
    std::optional<CanvasPoint> cursor;
    double closeRadius = 20;
    std::uint32_t lineColor = 0xFFEF4444u;
    std::uint32_t closeColor = 0xFF10B981u;
    std::uint32_t labelColor = 0xFF3B82F6u;
    // Any of its parts may be absent: the length chip is then left out.
    PhotoMeasurementScale scale;

    void paint(MeasurementCanvas& canvas, CanvasSize size) const;
    bool shouldRepaint(const PolygonPreviewPainter& old) const;
};

// Dashes of 6 with gaps of 4 from a to b; nothing under 1 px.
CanvasPath dashedLinePath(CanvasPoint a, CanvasPoint b);

}  // namespace vondi

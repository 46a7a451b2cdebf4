#pragma once

// What the benchmarks of the measurement painters share: a generated drawing
// page of marks and a canvas that measures text at known sizes and draws
// nothing.

#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_support {

// An A1 page at 1:100 with `count` marks, a quarter of each kind: rectangles,
// closed polygons with holes and arc pieces, lines, and frame members in runs
// of four.
// The same seed gives the same page.
vondi::AnnotationOverlayData generatedMarkPage(std::size_t count, std::uint32_t seed = 1);

// The page's size on screen in the crowding benchmarks: A1 at 2 px per mm.
inline constexpr double kPageWidthPx = 1682;
inline constexpr double kPageHeightPx = 1188;

// generatedMarkPage(count)'s marks, made once per count and kept for the run.
const std::vector<vondi::AnnotationPtr>& keptMarkPage(std::size_t count);

// 256 pointer positions spread over the page on screen, the same every run.
const std::vector<vondi::MarkPoint>& pointerPositions();

// `count` label centres spread over the page on screen.
std::vector<vondi::CanvasPoint> labelCentres(std::size_t count, std::uint32_t seed = 7);

// Measures 0.55 × size per code point by 1.25 × size, and draws nothing.
class KnownSizeCanvas : public vondi::MeasurementCanvas {
public:
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void rotate(double) override {}
    void scale(double, double) override {}
    void fillPath(const vondi::CanvasPath&, std::uint32_t, vondi::CanvasFillRule) override {}
    void strokePath(const vondi::CanvasPath&, const vondi::CanvasStroke&) override {}
    vondi::CanvasSize measureText(std::string_view text, double fontSize, int weight) override;
    void drawText(std::string_view, const vondi::CanvasTextStyle&, const vondi::CanvasRect&) override {}
};

}  // namespace bench_support

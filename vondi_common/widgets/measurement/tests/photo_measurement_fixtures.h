#pragma once

// The photo and shapes the overlay's tests share.

#include "vondi_common/widgets/measurement/measurement_overlay_state.h"

#include <string>
#include <utility>
#include <vector>

namespace vondi::photo_fixtures {

inline painter::Drawable photoLine(double cx, double cy, double length, double angle = 0, double scale = 1) {
    painter::LineDrawable d;
    d.position = {cx, cy};
    d.length = length;
    d.rotationAngle = angle;
    d.scale = scale;
    return d;
}

inline painter::Drawable photoRectangle(double cx, double cy, double w, double h, double angle = 0, double scale = 1) {
    painter::RectangleDrawable d;
    d.position = {cx, cy};
    d.size = {w, h};
    d.rotationAngle = angle;
    d.scale = scale;
    return d;
}

inline painter::Drawable photoStroke(std::vector<painter::Offset> points) {
    painter::FreeStyleDrawable d;
    d.path = std::move(points);
    return d;
}

// An A1 photo fitted 1:1 into an 841 × 594 container at 1:10: one overlay pixel is 10 mm.
inline MeasurementOverlaySettings photo(std::string tool = "select") {
    MeasurementOverlaySettings s;
    s.currentTool = std::move(tool);
    s.scaleDenominator = 10;
    s.paperFormat = "A1";
    s.imageSize = MarkSize{841, 594};
    s.containerSize = MarkSize{841, 594};
    return s;
}

}  // namespace vondi::photo_fixtures

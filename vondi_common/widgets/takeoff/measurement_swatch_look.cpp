// The swatch's looks and outlines, drawn on any measurement canvas.

#include "vondi_common/widgets/takeoff/measurement_swatch.h"

namespace vondi {

namespace {

constexpr double kSwatchCornerDivisor = 3.5;
constexpr double kDashedInset = 0.75;
constexpr double kDashedWidth = 1.5;
constexpr double kDashLength = 2.5;
constexpr double kDashPeriod = 4.5;

}  // namespace

MeasurementSwatch::Look MeasurementSwatch::lookFor(const std::optional<std::string>& colorHex,
                                                   const std::optional<std::string>& origin) {
    if (origin == "missing") return Look::missing;
    if (origin == "read") return Look::read;
    if (origin == "stated") return Look::stated;
    if (origin == "derived") return Look::derived;
    return parseHex(colorHex) ? Look::color : Look::noColor;
}

std::string_view MeasurementSwatch::tooltipFor(Look look) {
    switch (look) {
        case Look::missing: return "Mark deleted from the drawing";
        case Look::read: return "Read from a schedule or document";
        case Look::stated: return "Stated in the brief, not measured";
        case Look::derived: return "Derived from other figures";
        case Look::color: return "Drawing annotation colour";
        case Look::noColor: return "No drawing colour assigned";
    }
    return {};
}

std::string_view MeasurementSwatch::iconNameFor(Look look) {
    switch (look) {
        case Look::read: return "description_outlined";
        case Look::stated: return "short_text";
        case Look::derived: return "calculate_outlined";
        default: return {};
    }
}

void MeasurementSwatch::paintSquare(MeasurementCanvas& canvas, std::uint32_t outline) const {
    const double radius = size_ / kSwatchCornerDivisor;
    if (look_ == Look::missing) {
        DashedOutlinePainter{outline, size_}.paint(canvas, {size_, size_});
    } else if (look_ == Look::color && color_) {
        CanvasPath box;
        box.addRoundedRect({0, 0, size_, size_}, radius);
        canvas.fillPath(box, *color_);
    } else if (look_ == Look::noColor) {
        // A 1 px border inside the box.
        CanvasPath box;
        box.addRoundedRect({0.5, 0.5, size_ - 0.5, size_ - 0.5}, radius);
        canvas.strokePath(box, {.color = outline, .width = 1});
    }
}

void DashedOutlinePainter::paint(MeasurementCanvas& canvas, CanvasSize) const {
    CanvasPath outline;
    outline.addRoundedRect({kDashedInset, kDashedInset, size - kDashedInset, size - kDashedInset},
                           size / kSwatchCornerDivisor);
    // Dashes restart at the start of each contour.
    canvas.strokePath(outline, {.color = color, .width = kDashedWidth, .dash = {kDashLength, kDashPeriod - kDashLength}});
}

}  // namespace vondi

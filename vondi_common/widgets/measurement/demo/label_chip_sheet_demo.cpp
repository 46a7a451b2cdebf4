// Renders a sheet of measurement label chips into a PNG:
//   label_chip_sheet_demo OUT.png
// Both sizes, rotated, stacked, crowded and dropped, light and dark fills, and
// a label holding markup characters.

#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cairo.h>
#include <cstdio>

using namespace vondi;

namespace {

constexpr std::uint32_t kAmber = 0xFFF59E0Bu;
constexpr std::uint32_t kBlue = 0xFF3B82F6u;
constexpr std::uint32_t kGreen = 0xFF10B981u;
constexpr std::uint32_t kRed = 0xFFEF4444u;

void caption(MeasurementCanvas& canvas, double x, double y, const char* text, std::uint32_t color = 0xFF333333u) {
    canvas.drawText(text, {12, 400, color}, {x, y, x + 220, y + 16});
}

void section(MeasurementCanvas& canvas, double x, double y, std::uint32_t areaColor, std::uint32_t lengthColor,
             std::uint32_t captionColor) {
    caption(canvas, x, y, "length 13 px · area 14 px", captionColor);
    MeasurementLabelRenderer::drawLabel(canvas, "3.600 m", {x + 60, y + 45}, areaColor, lengthColor);
    MeasurementLabelRenderer::drawLabel(canvas, "12.50 m²", {x + 170, y + 45}, areaColor, lengthColor,
                                        {.isArea = true});

    caption(canvas, x, y + 75, "rotated · shrunk to 60 px", captionColor);
    MeasurementLabelRenderer::drawLabel(canvas, "2.450 m", {x + 40, y + 150}, areaColor, lengthColor,
                                        {.rotated = true});
    MeasurementLabelRenderer::drawLabel(canvas, "1234 mm wall", {x + 150, y + 130}, areaColor, lengthColor,
                                        {.maxWidth = 60});

    caption(canvas, x, y + 200, "stacked: sloped over flat", captionColor);
    LabelOccupiedList stackedOccupied;
    MeasurementLabelRenderer::drawStacked(
        canvas,
        {{"11.55 m² on 30°", slopeFigureColor(areaColor)}, {"10.00 m² flat", areaColor}},
        {x + 110, y + 240}, lengthColor, stackedOccupied);

    caption(canvas, x, y + 300, "crowded: moved up, down, left", captionColor);
    LabelOccupiedList occupied;
    for (int i = 0; i < 4; ++i) {
        MeasurementLabelRenderer::drawLabel(canvas, "450 mm", {x + 180, y + 370}, areaColor, lengthColor,
                                            {.occupied = &occupied});
    }
    caption(canvas, x, y + 430, "dropped when crowded (2 of 3)", captionColor);
    LabelOccupiedList dropped;
    for (int i = 0; i < 3; ++i) {
        MeasurementLabelRenderer::drawLabel(canvas, "0.900 m", {x + 110 + i * 20.0, y + 470}, areaColor,
                                            lengthColor, {.occupied = &dropped, .dropIfCrowded = true});
    }

    caption(canvas, x, y + 510, "plain text, never markup", captionColor);
    MeasurementLabelRenderer::drawLabel(canvas, "<b>& Co", {x + 110, y + 545}, areaColor, lengthColor);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    const int width = 1240, height = 620;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    CairoMeasurementCanvas canvas(cr);

    CanvasPath light, dark;
    light.addRect({0, 0, width / 2.0, static_cast<double>(height)});
    dark.addRect({width / 2.0, 0, static_cast<double>(width), static_cast<double>(height)});
    canvas.fillPath(light, 0xFFF8FAFCu);
    canvas.fillPath(dark, 0xFF1E293Bu);

    // Light chips on the light half, dark chips on the dark half.
    section(canvas, 40, 20, kAmber, 0xFFFDE68Au, 0xFF333333u);
    section(canvas, 340, 20, kGreen, 0xFFE2E8F0u, 0xFF333333u);
    section(canvas, 660, 20, kBlue, 0xFF1D4ED8u, 0xFFE2E8F0u);
    section(canvas, 960, 20, kRed, 0xFF000000u, 0xFFE2E8F0u);

    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

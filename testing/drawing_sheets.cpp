#include "testing/drawing_sheets.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>

namespace testing_support {

namespace {

struct Lcg {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
    double between(double a, double b) { return a + (b - a) * next(); }
};

cairo_status_t appendSheetBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void drawSheet(cairo_t* cr, const DrawingSheetOptions& options, int sheet, Lcg& random) {
    const double w = kA1WidthPt, h = kA1HeightPt, m = 40;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, m, m, w - 2 * m, h - 2 * m);
    cairo_stroke(cr);
    // Walls and services: mostly square to the sheet, in short runs.
    cairo_set_line_width(cr, 0.6);
    for (int i = 0; i < options.lineSegments; ++i) {
        const double x = random.between(m, w - m), y = random.between(m, h - m);
        const double length = random.between(8, 120);
        const bool across = random.next() < 0.5;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, across ? std::min(x + length, w - m) : x, across ? y : std::min(y + length, h - m));
        if (i % 64 == 63) cairo_stroke(cr);
    }
    cairo_stroke(cr);
    // Hatched regions: a clipped field of diagonals inside an outline.
    cairo_set_line_width(cr, 0.3);
    for (int i = 0; i < options.hatchedRegions; ++i) {
        const double x = random.between(m, w - m - 120), y = random.between(m, h - m - 90);
        const double rw = random.between(20, 120), rh = random.between(15, 90);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, rw, rh);
        cairo_stroke_preserve(cr);
        cairo_clip(cr);
        for (double d = -rh; d < rw; d += 4) {
            cairo_move_to(cr, x + d, y + rh);
            cairo_line_to(cr, x + d + rh, y);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // Room names, dimensions and tags.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    char text[48];
    for (int i = 0; i < options.textRuns; ++i) {
        cairo_set_font_size(cr, random.between(5, 11));
        cairo_move_to(cr, random.between(m, w - m - 60), random.between(m + 12, h - m));
        std::snprintf(text, sizeof text, i % 3 == 0 ? "ROOM %d.%02d" : i % 3 == 1 ? "%d mm" : "D-%04d", sheet + 1, i % 100);
        if (i % 3 == 1) std::snprintf(text, sizeof text, "%d mm", 300 + (i * 37) % 5000);
        cairo_show_text(cr, text);
    }
    cairo_set_font_size(cr, 28);
    cairo_move_to(cr, w - m - 520, h - m - 24);
    std::snprintf(text, sizeof text, "M-%03d SERVICES LAYOUT, SHEET %d", 300 + sheet + 1, sheet + 1);
    cairo_show_text(cr, text);
}

}  // namespace

std::string cairoPdf(double widthPt, double heightPt, const std::function<void(cairo_t* cr)>& draw) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendSheetBytes, &bytes, widthPt, heightPt);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string drawingSheetsPdf(const DrawingSheetOptions& options) {
    return cairoPdf(kA1WidthPt, kA1HeightPt, [&](cairo_t* cr) {
        Lcg random{options.seed};
        for (int sheet = 0; sheet < options.sheets; ++sheet) {
            drawSheet(cr, options, sheet, random);
            cairo_show_page(cr);
        }
    });
}

}  // namespace testing_support

#include "testing/drawing_sheets.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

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


// ---- the floor plan ----

namespace {

constexpr double kPointsPerMM = 72 / 25.4;

void lineTo(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
}

// Text centred on (x, y), turned by angle (radians).
void centredText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold = false,
                 double angle = 0) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -extents.width / 2 - extents.x_bearing, extents.height / 2);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

std::string twoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

double FloorPlan::Dimension::lengthMM() const { return std::hypot(x2 - x1, y2 - y1); }

std::string FloorPlan::Dimension::text() const {
    // Millimetres in groups of three, as drawings write them: "36 000".
    std::string digits = std::to_string(static_cast<long long>(std::lround(lengthMM())));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

FloorPlan FloorPlan::riverside() {
    FloorPlan plan;
    // Internal faces: outer walls 300 mm, partitions 100 mm.
    plan.rooms = {
        {"Open-plan office", 300, 300, 21000, 14000},
        {"Meeting room 1", 21100, 300, 27000, 7000},
        {"Meeting room 2", 27100, 300, 35700, 7000},
        {"Kitchen", 21100, 7100, 27000, 14000},
        {"Store", 27100, 7100, 35700, 14000},
        {"Corridor", 300, 14100, 35700, 16000},
        {"WCs", 300, 16100, 6000, 21700},
        {"Plant room", 6100, 16100, 14000, 21700},
        {"Reception", 14100, 16100, 35700, 21700},
    };
    plan.dimensions = {
        // The overall width along the top and depth along the left, outer faces.
        {0, 0, plan.widthMM, 0, -2000},
        {0, 0, 0, plan.depthMM, 2000},
        // The kitchen's width, inside it, above its wall to the corridor.
        {21100, 14000, 27000, 14000, -800},
        // The reception's width below the building.
        {14100, plan.depthMM, 35700, plan.depthMM, 1800},
    };
    return plan;
}

std::string FloorPlan::scaleText() const {
    char text[64];
    std::snprintf(text, sizeof text, "Scale 1:%g @ %s", scaleDenominator, paperFormat.c_str());
    return text;
}

double FloorPlan::fractionX(double realX) const {
    return (originXMM + realX / scaleDenominator) * kPointsPerMM / sheetWidthPt;
}

double FloorPlan::fractionY(double realY) const {
    return (originYMM + realY / scaleDenominator) * kPointsPerMM / sheetHeightPt;
}

void FloorPlan::draw(cairo_t* cr) const {
    const double w = sheetWidthPt, h = sheetHeightPt;
    auto X = [&](double real) { return fractionX(real) * w; };
    auto Y = [&](double real) { return fractionY(real) * h; };
    auto paper = [&](double realMM) { return realMM / scaleDenominator * kPointsPerMM; };
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The sheet's border, 10 mm in.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.4);
    cairo_rectangle(cr, 10 * kPointsPerMM, 10 * kPointsPerMM, w - 20 * kPointsPerMM, h - 20 * kPointsPerMM);
    cairo_stroke(cr);

    // The walls, filled solid between their faces.
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    cairo_rectangle(cr, X(0), Y(0), paper(widthMM), paper(depthMM));
    cairo_rectangle(cr, X(outerWallMM), Y(outerWallMM), paper(widthMM - 2 * outerWallMM), paper(depthMM - 2 * outerWallMM));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Partitions: what lies between the rooms inside the outer walls.
    for (const Room& room : rooms) {
        for (const Room& other : rooms) {
            if (&room == &other) continue;
            // A partition where other starts one partition's width right of, or below, room.
            if (std::abs(other.left - (room.right + partitionMM)) < 1 && other.top < room.bottom && other.bottom > room.top) {
                const double top = std::max(room.top, other.top), bottom = std::min(room.bottom, other.bottom);
                cairo_rectangle(cr, X(room.right), Y(top), paper(partitionMM), paper(bottom - top));
            }
            if (std::abs(other.top - (room.bottom + partitionMM)) < 1 && other.left < room.right && other.right > room.left) {
                const double left = std::max(room.left, other.left), right = std::min(room.right, other.right);
                cairo_rectangle(cr, X(left), Y(room.bottom), paper(right - left), paper(partitionMM));
            }
        }
    }
    cairo_fill(cr);
    // Door openings in the corridor's walls, 900 mm, drawn as gaps with a swing.
    cairo_set_line_width(cr, 0.8);
    for (const double doorX : {3000.0, 9000.0, 23000.0, 30000.0}) {
        const bool above = doorX > 20000;
        const double wallY = above ? 14000 : 16000;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, X(doorX), Y(wallY) - 1, paper(900), paper(partitionMM) + 2);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        const double radius = paper(900);
        cairo_new_sub_path(cr);
        if (above) cairo_arc_negative(cr, X(doorX), Y(wallY), radius, 0, -M_PI / 2);
        else cairo_arc(cr, X(doorX), Y(wallY + partitionMM), radius, 0, M_PI / 2);
        cairo_stroke(cr);
    }

    // Each room's name and area in its middle.
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    for (const Room& room : rooms) {
        const double cx = (X(room.left) + X(room.right)) / 2, cy = (Y(room.top) + Y(room.bottom)) / 2;
        const bool narrow = room.bottom - room.top < 2500;
        centredText(cr, room.name, cx, cy - (narrow ? 0 : 9), narrow ? 10 : 14, true);
        if (!narrow) centredText(cr, twoDecimals(room.areaM2()) + " m\u00B2", cx, cy + 10, 11);
    }

    // Dimension lines: extension lines, the line, 45° ticks and the length in mm.
    cairo_set_line_width(cr, 0.6);
    for (const Dimension& d : dimensions) {
        const double length = d.lengthMM();
        const double nx = -(d.y2 - d.y1) / length, ny = (d.x2 - d.x1) / length;  // left of the run
        const double ax = X(d.x1) + nx * paper(d.offset), ay = Y(d.y1) + ny * paper(d.offset);
        const double bx = X(d.x2) + nx * paper(d.offset), by = Y(d.y2) + ny * paper(d.offset);
        if (std::abs(d.offset) > 0) {
            lineTo(cr, X(d.x1), Y(d.y1), ax + nx * 6 * (d.offset > 0 ? 1 : -1), ay + ny * 6 * (d.offset > 0 ? 1 : -1));
            lineTo(cr, X(d.x2), Y(d.y2), bx + nx * 6 * (d.offset > 0 ? 1 : -1), by + ny * 6 * (d.offset > 0 ? 1 : -1));
        }
        lineTo(cr, ax, ay, bx, by);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 1.4);
        const double tx = (d.x2 - d.x1) / length, ty = (d.y2 - d.y1) / length;
        for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            lineTo(cr, px - (tx - nx) * 3, py - (ty - ny) * 3, px + (tx - nx) * 3, py + (ty - ny) * 3);
        }
        cairo_stroke(cr);
        cairo_set_line_width(cr, 0.6);
        const double angle = std::atan2(by - ay, bx - ax);
        const double side = d.offset > 0 ? 1 : -1;
        centredText(cr, d.text(), (ax + bx) / 2 + nx * 8 * (d.offset == 0 ? -1 : side),
                    (ay + by) / 2 + ny * 8 * (d.offset == 0 ? -1 : side), 10, false,
                    std::abs(angle) > M_PI / 4 ? -M_PI / 2 : 0);
    }

    // The scale bar: 0 to 10 m in metres, alternately filled, under the plan.
    const double barX = X(0), barY = Y(depthMM) + 60 * kPointsPerMM;
    for (int metre = 0; metre < 10; ++metre) {
        cairo_rectangle(cr, barX + paper(metre * 1000.0), barY, paper(1000), 2.5 * kPointsPerMM);
        if (metre % 2 == 0) cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    for (const int metre : {0, 1, 2, 5, 10}) {
        centredText(cr, std::to_string(metre), barX + paper(metre * 1000.0), barY - 8, 9);
    }
    centredText(cr, "metres", barX + paper(10000) + 24, barY + 4, 9);
    centredText(cr, scaleText(), barX + paper(5000), barY + 20, 10, true);

    // The title block, bottom right.
    const double bw = 180 * kPointsPerMM, bh = 60 * kPointsPerMM;
    const double bx = w - 10 * kPointsPerMM - bw, by = h - 10 * kPointsPerMM - bh;
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, bx, by, bw, bh);
    lineTo(cr, bx, by + bh / 3, bx + bw, by + bh / 3);
    lineTo(cr, bx, by + 2 * bh / 3, bx + bw, by + 2 * bh / 3);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, bx + 12, by + bh / 3 - 18);
    cairo_show_text(cr, "Riverside House, Quay Road: second floor");
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, bx + 12, by + 2 * bh / 3 - 18);
    cairo_show_text(cr, title.c_str());
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, bx + 12, by + bh - 18);
    cairo_show_text(cr, (scaleText() + "   Dimensions in millimetres   Drawn QS").c_str());

    // North, top right.
    const double nx = w - 40 * kPointsPerMM, ny = 40 * kPointsPerMM;
    cairo_move_to(cr, nx, ny - 30);
    cairo_line_to(cr, nx + 10, ny + 10);
    cairo_line_to(cr, nx, ny);
    cairo_line_to(cr, nx - 10, ny + 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    centredText(cr, "N", nx, ny - 42, 14, true);
}

std::string FloorPlan::pdf() const {
    return cairoPdf(sheetWidthPt, sheetHeightPt, [this](cairo_t* cr) {
        draw(cr);
        cairo_show_page(cr);
    });
}

namespace {

// The ISO A size a page of this size in mm is, either way up, to within 2 mm.
std::string isoFormatOf(double widthMM, double heightMM) {
    const double longer = std::max(widthMM, heightMM), shorter = std::min(widthMM, heightMM);
    const std::pair<const char*, std::pair<double, double>> sizes[] = {
        {"A0", {1189, 841}}, {"A1", {841, 594}}, {"A2", {594, 420}}, {"A3", {420, 297}}, {"A4", {297, 210}}};
    for (const auto& [name, size] : sizes) {
        if (std::abs(longer - size.first) <= 2 && std::abs(shorter - size.second) <= 2) return name;
    }
    return {};
}

}  // namespace

std::optional<StatedScale> readStatedScale(const std::string& pdf, int pageNumber) {
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    if (!document) return std::nullopt;
    PopplerPage* page = pageNumber >= 1 && pageNumber <= poppler_document_get_n_pages(document)
                            ? poppler_document_get_page(document, pageNumber - 1)
                            : nullptr;
    if (!page) {
        g_object_unref(document);
        return std::nullopt;
    }
    StatedScale stated;
    double widthPt = 0, heightPt = 0;
    poppler_page_get_size(page, &widthPt, &heightPt);
    stated.widthMM = widthPt * 25.4 / 72;
    stated.heightMM = heightPt * 25.4 / 72;
    char* text = poppler_page_get_text(page);
    // "1:100", "1 : 50", optionally followed by "@ A1" or "at A1".
    GRegex* ratio = g_regex_new("(?<![0-9.])1\\s*:\\s*([0-9]+(?:\\.[0-9]+)?)(?:\\s*(?:@|at)\\s*(A[0-4]))?",
                                G_REGEX_CASELESS, GRegexMatchFlags(0), nullptr);
    std::set<double> ratios;
    GMatchInfo* match = nullptr;
    g_regex_match(ratio, text ? text : "", GRegexMatchFlags(0), &match);
    while (g_match_info_matches(match)) {
        gchar* whole = g_match_info_fetch(match, 0);
        gchar* number = g_match_info_fetch(match, 1);
        gchar* paper = g_match_info_fetch(match, 2);
        const double value = std::strtod(number, nullptr);
        if (value > 0 && ratios.insert(value).second) {
            stated.denominator = value;
            stated.text = whole;
        }
        if (paper && *paper && stated.paperFormat.empty()) {
            stated.paperFormat = paper;
            stated.paperFormat[0] = 'A';
        }
        g_free(whole);
        g_free(number);
        g_free(paper);
        g_match_info_next(match, nullptr);
    }
    g_match_info_free(match);
    g_regex_unref(ratio);
    g_free(text);
    g_object_unref(page);
    g_object_unref(document);
    stated.regions = static_cast<int>(ratios.size());
    if (stated.regions != 1) stated.denominator = 0;
    if (stated.paperFormat.empty()) stated.paperFormat = isoFormatOf(stated.widthMM, stated.heightMM);
    return stated;
}

}  // namespace testing_support

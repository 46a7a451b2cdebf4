#include "app/screens/inspections/entries/painted_shapes.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace quillory {
namespace {

constexpr int kWidth = 140, kHeight = 90;

struct Box {
    const char* name;
    double x, y, width, height, radius;
    double alpha = 1;
    // A repaint that asks for only part of the widget.
    bool partClip = false;
};

cairo_surface_t* painted(const Box& box, const std::function<void(cairo_t*)>& fill) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (box.partClip) {
        cairo_rectangle(cr, 0, 0, kWidth, box.y + 12);
        cairo_rectangle(cr, 0, box.y + box.height - 6, kWidth, 6);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, 0.1, 0.3, 0.6, box.alpha);
    fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// The largest difference of one channel between the two pictures.
int largestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    int worst = 0;
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth * 4; ++x) worst = std::max(worst, std::abs(int(pa[y * stride + x]) - int(pb[y * stride + x])));
    }
    return worst;
}

// The pieces a box is filled from (cross and corner quarters) make the same picture as the box
// filled as one path: no corner in the wrong place, no seam, nothing painted twice.
TEST(PaintedShapes, ARoundedBoxPaintsAsTheSamePathFilled) {
    const Box boxes[] = {
        {"panel", 10, 4, 120, 70, 16},
        {"badge disc", 20, 10, 36, 36, 18},
        {"round button", 60, 30, 28, 28, 14},
        {"pill", 5, 50, 96, 28, 14},
        {"translucent pill", 5, 50, 96, 28, 14, 0.12},
        {"radius past half the side", 30, 20, 60, 20, 40},
        {"part of a panel repainted", 10, 4, 120, 70, 16, 1, true},
        {"at a fraction of a pixel", 10.5, 4.25, 100, 50, 12},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        cairo_surface_t* pieces = painted(box, [&](cairo_t* cr) { fillRoundedBox(cr, box.x, box.y, box.width, box.height, box.radius); });
        cairo_surface_t* path = painted(box, [&](cairo_t* cr) {
            vondi::roundedRectPath(cr, {box.x, box.y, box.width, box.height}, box.radius);
            cairo_fill(cr);
        });
        EXPECT_LE(largestDifference(pieces, path), 2);
        cairo_surface_destroy(pieces);
        cairo_surface_destroy(path);
    }
}

// A glyph painted through the mask kept for it is the glyph drawn: in place, in the source's
// colour, at each icon and box size, and again once the mask is kept.
TEST(PaintedShapes, AGlyphPaintsAsTheGlyphDrawn) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(vondi::registerIconFonts(ICON_FONTS_DIR));
    Gtk::DrawingArea widget;
    struct Glyph {
        const char* name;
        int size, width, height;
        double x, y;
    };
    const Glyph glyphs[] = {{"play_arrow", 22, 22, 22, 12, 8}, {"more_vert", 20, 28, 28, 60, 30},
                            {"photo", 28, 72, 72, 40, 10}, {"drive_file_move", 18, 18, 18, 100, 60}};
    for (const Glyph& glyph : glyphs) {
        SCOPED_TRACE(glyph.name);
        const vondi::IconGlyph icon{vondi::kMaterialIconsFamily, glyph.name, "MaterialIcons",
                                    vondi::materialIconCodepoint(glyph.name), glyph.size, "material-icon"};
        const Box box{glyph.name, glyph.x, glyph.y, double(glyph.width), double(glyph.height), 0};
        const auto at = [&](const std::function<void(cairo_t*)>& paint) {
            return painted(box, [&](cairo_t* cr) {
                cairo_translate(cr, glyph.x, glyph.y);
                paint(cr);
            });
        };
        cairo_surface_t* drawn = at([&](cairo_t* cr) { vondi::paintIconGlyph(GTK_WIDGET(widget.gobj()), cr, icon, glyph.width, glyph.height); });
        for (int time = 0; time < 2; ++time) {
            cairo_surface_t* masked = at([&](cairo_t* cr) { paintGlyph(GTK_WIDGET(widget.gobj()), cr, icon, glyph.width, glyph.height); });
            EXPECT_LE(largestDifference(masked, drawn), 2) << "paint " << time;
            cairo_surface_destroy(masked);
        }
        // Something was drawn: a missing glyph would compare a blank with a blank.
        cairo_surface_t* blank = painted(box, [](cairo_t*) {});
        EXPECT_GT(largestDifference(drawn, blank), 100);
        cairo_surface_destroy(blank);
        cairo_surface_destroy(drawn);
    }
}

}  // namespace
}  // namespace quillory

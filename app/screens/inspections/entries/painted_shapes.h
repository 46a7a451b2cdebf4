#pragma once

// Round shapes of the cards (the panel, the badge, the buttons' pills) filled without
// tessellating their curves each frame: a card's repaint filled each one as a path, and
// tessellating those paths was the largest part of the repaint's own work.

typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

namespace vondi {
struct IconGlyph;
}

namespace quillory {

// Fills the rounded rectangle (x, y, width, height) with corner radius radius (kept within
// half the shorter side) in the current source. At whole pixels a small box (a pill, a badge)
// is painted through its shape drawn once, a large one (a panel) as rectangles and the quarters
// of a disc drawn once for its radius; elsewhere (a fraction of a pixel, a scaled drawing) it is
// filled as a path.
void fillRoundedBox(cairo_t* cr, double x, double y, double width, double height, double radius);

// vondi::paintIconGlyph's picture (the glyph centred in a width × height box at cr's origin, in
// cr's source), painted through the glyph drawn once for the widget's font settings: rendering a
// glyph cost a card's repaint more than anything else it paints. A scaled drawing, a fraction of a
// pixel or subpixel antialiasing draws the glyph itself.
void paintGlyph(GtkWidget* widget, cairo_t* cr, const vondi::IconGlyph& icon, int width, int height);

}  // namespace quillory

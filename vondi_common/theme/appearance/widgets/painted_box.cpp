/*
 * Paints a box in layers: the glow, the fill, then the border. setPaint() stores a new BoxPaint
 * and queues the redraw, on_size_allocate() widens the clip so that the glow can show outside the
 * allocation, and on_draw() reads the stored paint. Role colours are looked up at each draw, not
 * kept.
 */
#include "vondi_common/theme/appearance/widgets/painted_box.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <cairo.h>

namespace vondi {

namespace {

constexpr int kGlowReach = 10;  // spread 2 plus blur 8

}  // namespace

PaintedBox::PaintedBox(BoxPaint paint) : paint_(std::move(paint)) {}

void PaintedBox::setPaint(const BoxPaint& paint) {
    if (paint == paint_) return;
    // Compared before paint_ is overwritten. The clip is set during allocation, so a glow switched
    // on needs a new allocation as well as a redraw.
    const bool glowChanged = paint.glow != paint_.glow;
    paint_ = paint;
    if (glowChanged) queue_resize();
    queue_draw();
}

void PaintedBox::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    if (paint_.glow) {
        // The glow is drawn beyond the box's own bounds.
        Gtk::Allocation clip(allocation.get_x() - kGlowReach, allocation.get_y() - kGlowReach,
                             allocation.get_width() + 2 * kGlowReach, allocation.get_height() + 2 * kGlowReach);
        set_clip(clip);
    }
}

bool PaintedBox::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const PaintRect box{0, 0, width, height};
    if (paint_.glow) {
        const Gdk::RGBA primary = appearance::roleColor(*this, ThemeRole::primary);
        // Spread 2, then a blur of 8 as rings of falling opacity.
        for (int ring = kGlowReach; ring >= 0; --ring) {
            const double spread = ring;
            // Rings 0 to 2 have full strength, ring 6 has 0.5 and ring 10 none. The filled shapes
            // overlap, so opacity builds up towards the box.
            const double falloff = ring <= 2 ? 1.0 : 1.0 - (ring - 2) / 8.0;
            roundedRectPath(cr, PaintRect{-spread, -spread, width + 2 * spread, height + 2 * spread},
                            paint_.radius + spread);
            appearance::setSourceRgba(cr, primary, 0.3 * falloff * 0.35);
            cairo_fill(cr);
        }
    }
    roundedRectPath(cr, box, paint_.radius);
    // With several fills set, the gradient wins, then the colour, then the role.
    if (paint_.gradient) {
        fillWithGradient(cr, *paint_.gradient, box);
    } else if (paint_.color) {
        setSourceArgb(cr, *paint_.color);
        cairo_fill(cr);
    } else if (paint_.fillRole) {
        appearance::setSourceRgba(cr, appearance::roleColor(*this, *paint_.fillRole, true));
        cairo_fill(cr);
    } else {
        cairo_new_path(cr);
    }
    if (paint_.borderWidth > 0) {
        // A stroke is centred on its path: a border of 2 on radius 8 runs 1 inside the bounds with
        // radius 7, so its outer edge meets them.
        const double inset = paint_.borderWidth / 2;
        roundedRectPath(cr, PaintRect{inset, inset, width - 2 * inset, height - 2 * inset},
                        std::max(0.0, paint_.radius - inset));
        cairo_set_line_width(cr, paint_.borderWidth);
        appearance::setSourceRgba(cr, appearance::roleColor(*this, paint_.borderRole), paint_.borderOpacity);
        cairo_stroke(cr);
    }
    return true;
}

}  // namespace vondi

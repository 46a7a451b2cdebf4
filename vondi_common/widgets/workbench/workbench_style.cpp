/*
 * Draws filled boxes and card shadows with cairo, sets a widget's text colour and turns theme text
 * styles into Pango markup; the functions share no state, so the order of calls does not matter.
 */
#include "vondi_common/widgets/workbench/workbench_style.h"

#include "vondi_common/theme/theme_scope.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

namespace vondi::workbench_detail {

void fillWidget(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& widget) {
    cr->rectangle(0, 0, widget.get_allocated_width(), widget.get_allocated_height());
    cr->fill();
}

// Drawn from the widest outline inward, so the overlaps add up and the shadow is darkest near the
// box. With elevation 3 and an opaque colour, the outlines reach 1.5, 1 and 0.5 pixels past the
// box at opacity 0.033, 0.067 and 0.10, all moved down by 1.5. Elevation 0 gives no steps, so
// nothing is drawn.
void paintShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r,
                 double elevation, Argb shadow) {
    // Stacked translucent outlines stand in for a blur.
    const int steps = static_cast<int>(std::ceil(elevation));
    const double dy = elevation / 2;
    for (int i = steps; i >= 1; --i) {
        const double grow = i;
        const double opacity = 0.10 * (1.0 - static_cast<double>(i - 1) / steps);
        setSourceArgb(cr->cobj(), withOpacity(shadow, opacity * alphaOf(shadow) / 255.0));
        roundedRectPath(cr->cobj(), {x - grow / 2, y + dy - grow / 2, w + grow, h + grow}, r + grow / 2);
        cr->fill();
    }
}

void setInk(Gtk::Widget& widget, Argb color) {
    vondi::setOwnStylesheet(widget, "vondi-workbench-ink", "* { color: " + cssColor(color) + "; }");
}

void deleteWhenIdleUnlessAdopted(Gtk::Widget& view) {
    engine::ui::destroyOnIdle(view, {.unlessAdopted = true});
}

std::string styledMarkup(const std::string& text, const TextStyle& style, Argb color, bool italic) {
    std::string attrs = " foreground=\"" + cssColor(withOpacity(color, 1.0)) + "\"";
    const int alpha = alphaOf(color);
    // Alpha goes apart from the colour, on Pango's 16-bit scale that starts at 1: alpha 128
    // becomes 128 * 65535 / 255 = 32896, and alpha 0 is raised to 1.
    if (alpha < 255) attrs += " fgalpha=\"" + std::to_string(std::max(1, alpha * 65535 / 255)) + "\"";
    // Logical pixels as points at 96 dpi, the way the stylesheet's px sizes come out.
    if (style.fontSize) attrs += " size=\"" + std::to_string(static_cast<int>(*style.fontSize * 0.75 * 1024)) + "\"";
    if (style.fontWeight) attrs += " weight=\"" + std::to_string(*style.fontWeight) + "\"";
    if (italic) attrs += " style=\"italic\"";
    return "<span" + attrs + ">" + Glib::Markup::escape_text(text) + "</span>";
}

}  // namespace vondi::workbench_detail

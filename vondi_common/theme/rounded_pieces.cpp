#include "vondi_common/theme/rounded_pieces.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <array>

namespace vondi {
namespace {

// The style gives one corner's radius, the top left's; the pieces are right whatever their size.
int cornerRadius(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    int radius = 0;
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
    return radius;
}

constexpr long kLeastArea = 200 * 200;

struct Children {
    GtkWidget* parent;
    cairo_t* cr;
};

gboolean drawPieces(GtkWidget* widget, cairo_t* cr, gpointer) {
    // A box's or an event box's own look is its CSS background and border; an event box
    // painting its own window draws none.
    if (GTK_IS_EVENT_BOX(widget) && (!gtk_widget_get_has_window(widget) || gtk_widget_get_app_paintable(widget))) {
        return FALSE;
    }
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    // A small box's shape costs the server less than its drawing in pieces costs here.
    if (static_cast<long>(width) * height < kLeastArea) return FALSE;
    const int corner = std::min({cornerRadius(widget), width / 2, height / 2});
    if (corner <= 0) return FALSE;
    // Everything it may draw lies in the clip it was given; its shadows may reach past its edges.
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
    const int c = corner;
    // The middle band from side to side, whose shapes are all straight edges, and a thin band
    // across each end holding two corners (with what lies beyond them).
    const int left = std::min(clip.x, 0);
    const int top = std::min(clip.y, 0);
    const int right = std::max(clip.x + clip.width, width);
    const int bottom = std::max(clip.y + clip.height, height);
    const std::array<GdkRectangle, 3> pieces{{
        {left, c, right - left, height - 2 * c},
        {left, top, right - left, c - top},
        {left, height - c, right - left, bottom - height + c},
    }};
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    for (const GdkRectangle& p : pieces) {
        if (p.width <= 0 || p.height <= 0) continue;
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, p.width, p.height);
        cairo_clip(cr);
        if (gdk_cairo_get_clip_rectangle(cr, nullptr)) {
            gtk_render_background(style, cr, 0, 0, width, height);
            gtk_render_frame(style, cr, 0, 0, width, height);
        }
        cairo_restore(cr);
    }
    // The children once, over the whole of it, as the container would.
    Children children{widget, cr};
    gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer data) {
        auto* c = static_cast<Children*>(data);
        gtk_container_propagate_draw(GTK_CONTAINER(c->parent), child, c->cr);
    }, &children);
    return TRUE;
}

}  // namespace

void drawRoundedInPieces(Gtk::Widget& widget) {
    g_signal_connect(widget.gobj(), "draw", G_CALLBACK(drawPieces), nullptr);
}

}  // namespace vondi

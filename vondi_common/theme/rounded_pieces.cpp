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
    const int corner = std::min({cornerRadius(widget), width / 2, height / 2});
    if (corner <= 0) return FALSE;
    GtkAllocation allocation;
    GtkAllocation clip;
    gtk_widget_get_allocation(widget, &allocation);
    gtk_widget_get_clip(widget, &clip);
    const int left = clip.x - allocation.x;
    const int top = clip.y - allocation.y;
    const int right = left + clip.width;
    const int bottom = top + clip.height;
    const int c = corner;
    struct Piece {
        int x, y, w, h;
    };
    const std::array<Piece, 11> pieces{{
        {0, c, width, height - 2 * c},       // the middle band, edge to edge
        {c, 0, width - 2 * c, c},            // between the top corners
        {c, height - c, width - 2 * c, c},   // between the bottom corners
        {0, 0, c, c},
        {width - c, 0, c, c},
        {0, height - c, c, c},
        {width - c, height - c, c, c},
        {left, top, right - left, -top},             // outside: above
        {left, height, right - left, bottom - height},  // below
        {left, 0, -left, height},                    // left
        {width, 0, right - width, height},           // right
    }};
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    for (const Piece& p : pieces) {
        if (p.w <= 0 || p.h <= 0) continue;
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, p.w, p.h);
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

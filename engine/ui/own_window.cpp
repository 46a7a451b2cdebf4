#include "engine/ui/own_window.h"

#include <gtk/gtk.h>

namespace engine::ui {

GdkWindow* realizeOwnWindow(GtkWidget* widget, int extraEvents, GdkCursor* cursor) {
    gtk_widget_set_realized(widget, TRUE);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | extraEvents;
    attributes.cursor = cursor;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL | (cursor ? GDK_WA_CURSOR : 0));
    gtk_widget_set_window(widget, window);
    gtk_widget_register_window(widget, window);
    return window;
}

}  // namespace engine::ui

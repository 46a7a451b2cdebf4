#include "workbench_test_support.h"

#include "testing/loop.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <stdexcept>
#include <string>

namespace workbench_test {

namespace {

GdkWindow* windowOf(Gtk::Widget& widget) {
    GdkWindow* window = widget.get_window() ? widget.get_window()->gobj() : nullptr;
    if (!window || !testing_support::pumpUntil([window] { return gdk_window_is_viewable(window); })) {
        throw std::logic_error("widget '" + std::string(widget.get_name()) + "' is not shown");
    }
    return window;
}

void send(Gtk::Widget& widget, GdkEvent* event) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
    testing_support::pumpUntilIdle();
}

void button(Gtk::Widget& widget, GdkEventType type, unsigned number, double x, double y) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(windowOf(widget)));
    event->button.button = number;
    event->button.x = x;
    event->button.y = y;
    event->button.time = GDK_CURRENT_TIME;
    send(widget, event);
}

// target's (x, y) in source's coordinates.
std::pair<double, double> pointIn(Gtk::Widget& source, Gtk::Widget& target, double x, double y) {
    int ox = 0;
    int oy = 0;
    if (!target.translate_coordinates(source, 0, 0, ox, oy)) throw std::logic_error("widgets are not in one window");
    return {ox + x, oy + y};
}

}  // namespace

void press(Gtk::Widget& widget, unsigned number, double x, double y) {
    button(widget, GDK_BUTTON_PRESS, number, x, y);
}

void release(Gtk::Widget& widget, unsigned number, double x, double y) {
    button(widget, GDK_BUTTON_RELEASE, number, x, y);
}

void motion(Gtk::Widget& widget, double x, double y) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(windowOf(widget)));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = GDK_BUTTON1_MASK;
    event->motion.time = GDK_CURRENT_TIME;
    send(widget, event);
}

void drag(Gtk::Widget& source, Gtk::Widget& target, double x, double y, bool drop) {
    const double sx = source.get_allocated_width() / 2.0;
    const double sy = source.get_allocated_height() / 2.0;
    press(source, 1, sx, sy);
    motion(source, sx + 10, sy);
    dragOn(source, target, x, y);
    if (drop) dropOn(source, target, x, y);
}

void dragOn(Gtk::Widget& source, Gtk::Widget& target, double x, double y) {
    auto [px, py] = pointIn(source, target, x, y);
    motion(source, px, py);
}

void dropOn(Gtk::Widget& source, Gtk::Widget& target, double x, double y) {
    auto [px, py] = pointIn(source, target, x, y);
    release(source, 1, px, py);
}

void useIconFonts() {
    static const bool registered = vondi::registerIconFonts(WORKBENCH_TEST_FONTS_DIR);
    (void)registered;
}

}  // namespace workbench_test

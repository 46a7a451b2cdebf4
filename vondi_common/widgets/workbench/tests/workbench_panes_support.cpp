#include "workbench_panes_support.h"

#include "testing/loop.h"

#include <stdexcept>

namespace workbench_test {

Host::Host(int width, int height) {
    gtk_window_set_default_size(host_.window(), width, height);
    layer_ = Gtk::make_managed<engine::ui::OverlayLayer>();
    gtk_container_add(GTK_CONTAINER(host_.view()), GTK_WIDGET(layer_->gobj()));
}

Host::~Host() = default;

void Host::show(Gtk::Widget& content) {
    layer_->setContent(content);
    host_.show();
    testing_support::pumpUntil([&] { return content.get_mapped() && content.get_allocated_width() > 1; });
    testing_support::pumpUntilIdle();
}

void Host::focus(bool in) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
    event->focus_change.in = in;
    gtk_widget_send_focus_change(window(), event);
    gdk_event_free(event);
}

namespace {

guint maskOfKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R: return GDK_CONTROL_MASK;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R: return GDK_SHIFT_MASK;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R: return GDK_MOD1_MASK;
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R: return GDK_SUPER_MASK;
        default: return 0;
    }
}

}  // namespace

bool Keys::send(GdkEventType type, guint keyval) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    GdkKeymapKey* entries = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count) || count == 0) {
        throw std::logic_error("the keymap has no key for this symbol");
    }
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state_;
    event->key.hardware_keycode = static_cast<guint16>(entries[0].keycode);
    event->key.group = static_cast<guint8>(entries[0].group);
    event->key.is_modifier = maskOfKey(keyval) != 0;
    g_free(entries);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    const bool taken = gtk_widget_event(window_, event);
    gdk_event_free(event);
    return taken;
}

bool Keys::press(guint keyval) {
    const bool taken = send(GDK_KEY_PRESS, keyval);
    state_ |= maskOfKey(keyval);
    return taken;
}

bool Keys::release(guint keyval) {
    const bool taken = send(GDK_KEY_RELEASE, keyval);
    state_ &= ~maskOfKey(keyval);
    return taken;
}

void Keys::releaseAll() {
    for (guint key : {GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_Alt_L, GDK_KEY_Super_L}) {
        if (state_ & maskOfKey(key)) release(key);
    }
}

namespace {

void sendPointer(Gtk::Widget& widget, GdkEventType type, double xRoot) {
    GdkWindow* window = widget.get_window()->gobj();
    // GTK drops pointer events for a window the display has not shown yet.
    testing_support::pumpUntil([window] { return gdk_window_is_viewable(window); }, std::chrono::seconds(2));
    GdkEvent* event = gdk_event_new(type);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (type == GDK_MOTION_NOTIFY) {
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x_root = xRoot;
        event->motion.state = GDK_BUTTON1_MASK;
        event->motion.time = GDK_CURRENT_TIME;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.button = 1;
        event->button.x_root = xRoot;
        event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    // As the display delivers it: to the widget owning the window, then up its ancestors.
    gpointer owner = nullptr;
    gdk_window_get_user_data(window, &owner);
    for (auto* target = static_cast<GtkWidget*>(owner); target; target = gtk_widget_get_parent(target)) {
        if (gtk_widget_event(target, event)) break;
    }
    gdk_event_free(event);
}

}  // namespace

void pointerPress(Gtk::Widget& widget, double xRoot) { sendPointer(widget, GDK_BUTTON_PRESS, xRoot); }
void pointerMove(Gtk::Widget& widget, double xRoot) { sendPointer(widget, GDK_MOTION_NOTIFY, xRoot); }
void pointerRelease(Gtk::Widget& widget, double xRoot) { sendPointer(widget, GDK_BUTTON_RELEASE, xRoot); }

void grabBroken(Gtk::Widget& widget) {
    GdkEvent* event = gdk_event_new(GDK_GRAB_BROKEN);
    event->grab_broken.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->grab_broken.implicit = TRUE;
    widget.event(event);
    gdk_event_free(event);
}

}  // namespace workbench_test

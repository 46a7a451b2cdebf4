/*
 * Hosts test content under an overlay layer in a plugin window, waits until it is laid out, and
 * sends focus changes and input to that window.
 */
#include "workbench_panes_support.h"

#include "testing/loop.h"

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
    // Freeing the event drops a reference to its window, so the event takes its own here. A
    // GdkWindow exists once the window is realized, so show() comes first.
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
    event->focus_change.in = in;
    gtk_widget_send_focus_change(window(), event);
    gdk_event_free(event);
}

testing_support::InputDriver Host::input() const {
    return testing_support::InputDriver(*Glib::wrap(host_.window()));
}

}  // namespace workbench_test

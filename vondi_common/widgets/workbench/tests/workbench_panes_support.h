#pragma once

// A window with a view and an overlay layer for the pane and shortcut tests,
// and key and pointer events made as the display would send them.

#include "engine/ui/overlay_layer.h"
#include "testing/plugin_host.h"

#include <gtkmm.h>

#include <memory>

namespace workbench_test {

class Host {
public:
    Host(int width = 1000, int height = 600);
    ~Host();
    // Puts content under the overlay layer, shows the window and settles.
    void show(Gtk::Widget& content);
    engine::ui::OverlayLayer& layer() { return *layer_; }
    GtkWidget* window() const { return GTK_WIDGET(host_.window()); }
    FlView* view() const { return host_.view(); }
    // Sends the window a focus change (the view's lifecycle follows it).
    void focus(bool in);

private:
    testing_support::PluginHost host_;
    engine::ui::OverlayLayer* layer_;
};

// Key presses and releases to a window with the modifier state a display
// reports: each event carries the modifiers held before it.
class Keys {
public:
    explicit Keys(GtkWidget* window) : window_(window) {}
    // Whether some handler took the event.
    bool press(guint keyval);
    bool release(guint keyval);
    bool tap(guint keyval) {
        bool taken = press(keyval);
        release(keyval);
        return taken;
    }
    // Releases every modifier still held.
    void releaseAll();

private:
    bool send(GdkEventType type, guint keyval);
    GtkWidget* window_;
    guint state_ = 0;
};

// A press, horizontal moves and a release on widget's own window, in screen
// coordinates from x0.
void pointerPress(Gtk::Widget& widget, double xRoot);
void pointerMove(Gtk::Widget& widget, double xRoot);
void pointerRelease(Gtk::Widget& widget, double xRoot);
void grabBroken(Gtk::Widget& widget);

}  // namespace workbench_test

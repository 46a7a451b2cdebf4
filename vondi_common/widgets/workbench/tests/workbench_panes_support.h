#pragma once

// A window with a view and an overlay layer for the pane and shortcut tests.

#include "engine/ui/overlay_layer.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"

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
    // Pointer and key input to the window.
    testing_support::InputDriver input() const;

private:
    testing_support::PluginHost host_;
    engine::ui::OverlayLayer* layer_;
};

}  // namespace workbench_test

#pragma once

// A window holding a view, for plug-in tests: a plug-in registers through the
// view's registry as the runner does, and the test calls it over the
// application's end of the messenger with engine::MethodChannel/EventChannel.

#include "engine/embedding/fl_embedding.h"

namespace testing_support {

class PluginHost {
public:
    // Needs a display. The view's application is a stand-in that does nothing.
    PluginHost();
    // Destroys the window, and with the view every plug-in registered on it.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Gets the registrar named name, hands it to registerWithRegistrar and releases it.
    void registerPlugin(const char* name, void (*registerWithRegistrar)(FlPluginRegistrar*));
    // Shows the window and runs the loop until the view is mapped.
    void show();

    GtkWindow* window() const { return GTK_WINDOW(window_); }
    FlView* view() const { return view_; }
    FlBinaryMessenger* messenger() const { return fl_view_get_application_messenger(view_); }

private:
    GtkWidget* window_;
    FlView* view_;
};

}  // namespace testing_support

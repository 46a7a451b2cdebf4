// Test entry: initialises GTK when a display is present so widget tests can
// build real widgets; pure tests run without one.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>
#include <cstdlib>

#include "engine/async/uncaught.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        gtk_init_check(&argc, &argv);
        // Wrapping widgets that GTK created itself needs gtkmm's type table.
        Gtk::Main::init_gtkmm_internals();
    }
    engine::installGlibExceptionHandler();
    // Own the default context for the whole run, as the application does: a
    // worker's g_main_context_invoke must queue to the loop, never run inline.
    g_main_context_acquire(g_main_context_default());
    return RUN_ALL_TESTS();
}

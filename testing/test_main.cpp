// Test entry: initialises GTK when a display is present so widget tests can
// build real widgets; pure tests run without one.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>
#include <cstdlib>

#include "engine/async/uncaught.h"
#include "testing/display_connect.h"
#include "testing/failure_recap.h"
#include "testing/view_leak_check.h"
#include "testing/widgets.h"

int main(int argc, char** argv) {
    // Tests talk only to loopback servers. The system's proxy lookup runs on a
    // GIO worker thread, so under load a request could still be on its way when
    // a test moves the virtual clock on; the dummy resolver answers in-thread.
    setenv("GIO_USE_PROXY_RESOLVER", "dummy", /*overwrite=*/1);
    // GTK's accessibility bridge would start an accessibility bus per program
    // and keep a hold on the session bus, so a test's private bus could not go
    // down until GLib's 30 s wait for it ran out.
    setenv("NO_AT_BRIDGE", "1", /*overwrite=*/1);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        if (!testing_support::initGtkOnSharedDisplay(&argc, &argv)) return 1;
        // Wrapping widgets that GTK created itself needs gtkmm's type table.
        Gtk::Main::init_gtkmm_internals();
        // Input lands where the test found a widget: no popover, revealer or
        // stack slides it away between the look and the press.
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
        testing_support::dropDisplayCrossings();
    }
    engine::installGlibExceptionHandler();
    // Own the default context for the whole run, as the application does: a
    // worker's g_main_context_invoke must queue to the loop, never run inline.
    g_main_context_acquire(g_main_context_default());
    testing_support::installViewLeakCheck();
    testing_support::installFailureRecap();
    const int status = RUN_ALL_TESTS();
    return status != 0 ? status : (testing_support::viewsLeaked() ? 1 : 0);
}

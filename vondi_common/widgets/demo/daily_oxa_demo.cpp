// The daily mascot at the chat panel's 48 pixels and larger, for today's
// picture and each of the eleven.
#include "demo_support.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtkmm.h>

// Lays out mascot avatars in two rows: the picture of the day at two sizes, then one avatar for
// each path from oxaAssetPaths(). The avatars take a reference from the listener scope, so the
// scope and its container are declared before the window and outlive the widgets. The images are
// looked up with the source data directory given at build time.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.oxademo");
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    window.set_title("daily mascot");
    window.set_default_size(760, 260);
    demo::applyBrightness();

    Gtk::Box rows(Gtk::ORIENTATION_VERTICAL, 16);
    rows.set_border_width(24);
    Gtk::Box today(Gtk::ORIENTATION_HORIZONTAL, 16);
    today.pack_start(*Gtk::manage(new vondi::DailyOxaAvatar(scope.ref(), 48, QUILLORY_SOURCE_DATA_DIR)), false, false);
    today.pack_start(*Gtk::manage(new vondi::DailyOxaAvatar(scope.ref(), 96, QUILLORY_SOURCE_DATA_DIR)), false, false);
    today.pack_start(*Gtk::manage(new Gtk::Label("Oxa of the day")), false, false);
    rows.pack_start(today, false, false);
    Gtk::Box all(Gtk::ORIENTATION_HORIZONTAL, 12);
    for (const auto& path : vondi::oxaAssetPaths()) {
        // The braces hold a single path, which pins this avatar to one picture instead of leaving
        // a choice among several.
        all.pack_start(*Gtk::manage(new vondi::DailyMascotAvatar(scope.ref(), {path}, 48, QUILLORY_SOURCE_DATA_DIR)),
                       false, false);
    }
    rows.pack_start(all, false, false);
    window.add(rows);
    window.show_all();
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

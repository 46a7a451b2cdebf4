#pragma once

// What the widget demos share: DEMO_DARK=1 asks for the dark variant of the
// theme, DEMO_SECONDS (default 6) ends the run, DEMO_SHOT=path saves the
// window as a PNG once it has settled, for screenshots under Xvfb.

#include "engine/async/timer.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace demo {

inline bool darkRequested() {
    const char* dark = std::getenv("DEMO_DARK");
    return dark && std::string(dark) == "1";
}

inline void applyBrightness() {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = darkRequested();
}

inline engine::Timer quitLater(Gtk::Window& window) {
    const char* seconds = std::getenv("DEMO_SECONDS");
    return engine::Timer(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&window] { window.hide(); });
}

// With DEMO_SHOT set, saves the window as a PNG there after 1.5 s.
inline void saveShotLater(Gtk::Window& window) {
    const char* shot = std::getenv("DEMO_SHOT");
    if (!shot) return;
    Glib::signal_timeout().connect_once(
        [&window, path = std::string(shot)] {
            Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height())->save(path, "png");
        },
        1500);
}

// Hides the tooltips shown now. Under Xvfb the pointer rests mid-screen, and a
// tooltip it raised is a popup never painted there: a black box over a shot
// taken after the window has drawn again under it.
inline void hideTooltips() {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (shown->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP && shown->get_visible()) shown->hide();
    }
}

// Saves the window's pixels as a PNG at path.
inline void snapshot(Gtk::Window& window, const std::string& path) {
    Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height())->save(path, "png");
}

// Runs the application on window and each step 600 ms after the one before,
// so every step sees the frame the previous one caused; the last step closes
// the window.
inline int runSteps(const Glib::RefPtr<Gtk::Application>& app, Gtk::Window& window,
                    std::vector<std::function<void()>> steps, char** argv) {
    std::size_t next = 0;
    Glib::signal_timeout().connect(
        [&] {
            if (next < steps.size()) steps[next++]();
            return next < steps.size();
        },
        600);
    int appArgc = 1;
    return app->run(window, appArgc, argv);
}

}  // namespace demo

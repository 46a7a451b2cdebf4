#pragma once

// What the widget demos share: DEMO_DARK=1 asks for the dark variant of the
// theme, DEMO_SECONDS (default 6) ends the run, DEMO_SHOT=path saves the
// window as a PNG once it has settled, for screenshots under Xvfb.

#include "engine/async/timer.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <string>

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

}  // namespace demo

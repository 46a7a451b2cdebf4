#pragma once

// What the widget demos share: DEMO_DARK=1 asks for the dark variant of the
// theme, DEMO_SECONDS (default 6) ends the run, for screenshots under Xvfb.

#include "engine/async/timer.h"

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

}  // namespace demo

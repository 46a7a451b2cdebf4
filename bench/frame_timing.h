// Timing a widget's change up to its painted frame, shared by the screen benches.
#pragma once

#include "engine/ui/frame_wait.h"

#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <optional>

namespace quillory::bench {

using FrameClock = std::chrono::steady_clock;

// When the widget's next frame has been painted.
inline FrameClock::time_point painted(Gtk::Widget& widget) {
    std::optional<FrameClock::time_point> at;
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { at = FrameClock::now(); });
    while (!at) Gtk::Main::iteration(true);
    return *at;
}

// The work a change costs: its own run, then the next frame's layout and
// paint; the wait for the frame clock's next tick is not counted.
template <typename Change>
double workSeconds(Gtk::Widget& widget, Change change) {
    GdkFrameClock* frames = gtk_widget_get_frame_clock(widget.gobj());
    // The frame's work starts at its "before-paint" phase, after the wait for the tick.
    std::optional<FrameClock::time_point> frameAt;
    auto onFrame = +[](GdkFrameClock*, gpointer data) {
        auto* at = static_cast<std::optional<FrameClock::time_point>*>(data);
        if (!*at) *at = FrameClock::now();
    };
    const gulong frame = g_signal_connect(frames, "before-paint", G_CALLBACK(onFrame), &frameAt);
    const FrameClock::time_point start = FrameClock::now();
    change();
    const FrameClock::time_point changed = FrameClock::now();
    const FrameClock::time_point paintedAt = painted(widget);
    g_signal_handler_disconnect(frames, frame);
    const FrameClock::time_point frameStart = frameAt && *frameAt > changed ? *frameAt : changed;
    return std::chrono::duration<double>((changed - start) + (paintedAt - frameStart)).count();
}

// The next frame's own work, from its "before-paint" phase to painted, with a redraw
// asked for: a change that alters nothing on screen still costs its frame.
inline double frameWorkSeconds(Gtk::Widget& widget) {
    GdkFrameClock* frames = gtk_widget_get_frame_clock(widget.gobj());
    std::optional<FrameClock::time_point> frameAt;
    auto onFrame = +[](GdkFrameClock*, gpointer data) {
        auto* at = static_cast<std::optional<FrameClock::time_point>*>(data);
        if (!*at) *at = FrameClock::now();
    };
    const gulong frame = g_signal_connect(frames, "before-paint", G_CALLBACK(onFrame), &frameAt);
    const FrameClock::time_point asked = FrameClock::now();
    gtk_widget_queue_draw(widget.gobj());
    const FrameClock::time_point paintedAt = painted(widget);
    g_signal_handler_disconnect(frames, frame);
    const FrameClock::time_point frameStart = frameAt ? *frameAt : asked;
    return std::chrono::duration<double>(paintedAt - frameStart).count();
}

}  // namespace quillory::bench

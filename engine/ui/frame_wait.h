#pragma once

// Waiting for a frame to reach the screen.

#include "engine/async/subscription.h"

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace engine::ui {

// Calls back once, after the next frame of widget has been painted: what is in
// place before that frame is on screen when it runs (a tick callback alone runs
// before the frame's paint). Cancelled by the subscription; a widget that goes
// first takes the wait with it.
Subscription afterNextPaint(GtkWidget* widget, std::function<void()> callback);

}  // namespace engine::ui

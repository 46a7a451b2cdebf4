// The longest main-loop stall seen while a bench step runs, shared by the benches that bound one.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>

namespace quillory::bench {

// A 1 ms timer notes its gaps while the watch lives.
struct StallWatch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double longest = 0;
    guint source = g_timeout_add(1, &StallWatch::tick, this);
    static gboolean tick(gpointer data) {
        auto* self = static_cast<StallWatch*>(data);
        const auto now = Clock::now();
        self->longest = std::max(self->longest, std::chrono::duration<double, std::milli>(now - self->last).count());
        self->last = now;
        return G_SOURCE_CONTINUE;
    }
    StallWatch() = default;
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;
    ~StallWatch() { g_source_remove(source); }
};

}  // namespace quillory::bench

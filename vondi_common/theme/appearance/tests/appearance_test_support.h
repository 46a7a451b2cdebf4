#pragma once

// What the appearance widget tests share: a window to show a widget in, and
// its pixels as drawn.

#include "testing/loop.h"

#include <cairo.h>
#include <gtkmm/window.h>

#include <cstdint>

namespace appearance_testing {

// Shows the window and pumps until it has its size and has drawn.
inline void showAndSettle(Gtk::Window& window, int width, int height) {
    window.set_default_size(width, height);
    window.show_all();
    testing_support::pumpUntil([&] {
        return window.get_allocated_width() == width && window.get_allocated_height() == height;
    });
    testing_support::pumpUntilIdle();
}

// The widget drawn into an image of its size.
class Snapshot {
public:
    explicit Snapshot(Gtk::Widget& widget)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widget.get_allocated_width(),
                                              widget.get_allocated_height())) {
        cairo_t* cr = cairo_create(surface_);
        gtk_widget_draw(widget.gobj(), cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }
    ~Snapshot() { cairo_surface_destroy(surface_); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // 0xAARRGGBB (premultiplied, as cairo keeps it).
    std::uint32_t at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }

private:
    cairo_surface_t* surface_;
};

// The largest difference of one channel between two colours.
inline int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = d > most ? d : (-d > most ? -d : most);
    }
    return most;
}

}  // namespace appearance_testing

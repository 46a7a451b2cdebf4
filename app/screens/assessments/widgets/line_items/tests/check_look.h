#pragma once

// Drawing a row's check and the stock check beside it, for the look tests.

#include "testing/loop.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/offscreenwindow.h>

#include <optional>
#include <string>

namespace quillory::check_look {

// A stock check with the inputs the row's check is given.
inline void showAsStock(Gtk::CheckButton& stock, std::optional<bool> value) {
    stock.set_size_request(24, 24);
    stock.set_valign(Gtk::ALIGN_START);
    stock.set_inconsistent(!value);
    stock.set_active(value.value_or(false));
}

// The 24 × 24 pixels a shown widget draws, through a surface of the given scale.
inline std::string paintedPixels(Gtk::Widget& check, double scale = 1) {
    const int side = static_cast<int>(24 * scale);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(check.gobj()), cr->cobj());
    surface->flush();
    return std::string(reinterpret_cast<const char*>(surface->get_data()),
                       static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
}

// What the check draws, shown in a window of its own with the given state.
inline std::string drawnPixels(Gtk::Widget& check, double scale, Gtk::StateFlags flags = Gtk::STATE_FLAG_NORMAL) {
    Gtk::OffscreenWindow window;
    window.add(check);
    window.show_all();
    testing_support::pumpUntil([&] { return check.get_mapped() && check.get_allocated_width() > 0; });
    if (flags != Gtk::STATE_FLAG_NORMAL) check.set_state_flags(flags, false);
    testing_support::pumpUntilIdle();
    std::string pixels = paintedPixels(check, scale);
    window.remove();
    return pixels;
}

}  // namespace quillory::check_look

/*
 * Paints an optional fill over the whole allocation, then a rounded tint, then the icon glyph
 * centred on it. The setters store new values and queue a redraw, and on_draw works everything out
 * again from the fields, so no shape or layout is kept between draws.
 */
#include "vondi_common/widgets/files/file_icon_badge.h"

#include "vondi_common/theme/icons/lucide_icons.h"

#include <glibmm/ustring.h>
#include <pangomm/layout.h>

#include <cmath>

namespace vondi {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double opacity) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0 * opacity);
}

}  // namespace

FileIconBadge::FileIconBadge(char32_t icon, std::uint32_t color, int size) : icon_(icon), color_(color), size_(size) {
    // Drawn on its parent's window, as a label is.
    set_has_window(false);
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

void FileIconBadge::show(char32_t icon, std::uint32_t color) {
    if (icon == icon_ && color == color_) return;
    icon_ = icon;
    color_ = color;
    queue_draw();
}

void FileIconBadge::setSurface(std::uint32_t fill) {
    surface_ = fill;
    // A centred widget gets no more than its requested size, so the fill needs this alignment. The
    // badge stays centred because on_draw computes its own offset.
    set_halign(Gtk::ALIGN_FILL);
    set_valign(Gtk::ALIGN_FILL);
    queue_draw();
}

bool FileIconBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (surface_ >> 24) {
        cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
        setSource(cr, surface_, 1.0);
        cr->fill();
    }
    const double side = size_;
    // Rounding down keeps the square on whole pixels: 40 in a width of 101 starts at 30, not 30.5.
    const double x = std::floor((get_allocated_width() - side) / 2);
    const double y = std::floor((get_allocated_height() - side) / 2);
    const double r = side / 4;
    cr->begin_new_sub_path();
    cr->arc(x + side - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + side - r, y + side - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + side - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    setSource(cr, color_, 0.10);
    cr->fill();

    auto layout = create_pango_layout(Glib::ustring(1, static_cast<gunichar>(icon_)));
    Pango::FontDescription font;
    font.set_family(kLucideFamily);
    font.set_absolute_size(side / 2 * PANGO_SCALE);
    layout->set_font_description(font);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    setSource(cr, color_, 1.0);
    cr->move_to(x + (side - width) / 2, y + (side - height) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace vondi

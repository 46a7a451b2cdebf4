#include "app/core/layout/resizable_divider.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>

namespace quillory {

ResizableDividerLook resizableDividerLook(bool dragging, bool highlighted, const vondi::AppThemeData& theme) {
    const std::uint32_t primary = theme.colorScheme.primary;
    if (dragging) return {4, primary};
    if (highlighted) {
        const std::uint32_t alpha = std::uint32_t(std::lround(((primary >> 24) & 0xFF) * 0.5));
        return {4, (alpha << 24) | (primary & 0x00FFFFFFu)};
    }
    return {1, theme.divider};
}

Gtk::Widget* buildResizableDivider(engine::ui::SplitAxis axis, bool dragging, bool highlighted,
                                   const vondi::AppThemeData& theme) {
    const ResizableDividerLook look = resizableDividerLook(dragging, highlighted, theme);
    auto* line = Gtk::manage(new Gtk::DrawingArea());
    line->set_name("resizable_divider");
    if (axis == engine::ui::SplitAxis::vertical) {
        line->set_size_request(look.thickness, -1);
        line->set_halign(Gtk::ALIGN_CENTER);
        line->set_valign(Gtk::ALIGN_FILL);
    } else {
        line->set_size_request(-1, look.thickness);
        line->set_halign(Gtk::ALIGN_FILL);
        line->set_valign(Gtk::ALIGN_CENTER);
    }
    const std::uint32_t argb = look.argb;
    line->signal_draw().connect(
        [line, argb](const Cairo::RefPtr<Cairo::Context>& cr) {
            const double w = line->get_allocated_width();
            const double h = line->get_allocated_height();
            const double r = std::min({vondi::AppShape::xs, w / 2, h / 2});
            cr->begin_new_sub_path();
            cr->arc(w - r, r, r, -M_PI / 2, 0);
            cr->arc(w - r, h - r, r, 0, M_PI / 2);
            cr->arc(r, h - r, r, M_PI / 2, M_PI);
            cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
            cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                ((argb >> 24) & 0xFF) / 255.0);
            cr->fill();
            return true;
        },
        false);
    return line;
}

}  // namespace quillory

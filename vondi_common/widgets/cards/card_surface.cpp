#include "vondi_common/widgets/cards/card_surface.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, CornerRadius r,
                 double inset) {
    // Corners shrink with the inset so the clip meets the border's inner edge.
    const double limit = std::min(w, h) / 2;
    const auto fit = [&](double v) { return std::clamp(v - inset, 0.0, limit); };
    const double tl = fit(r.topLeft), tr = fit(r.topRight), br = fit(r.bottomRight), bl = fit(r.bottomLeft);
    cr->begin_new_sub_path();
    cr->arc(x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cr->arc(x + w - br, y + h - br, br, 0, M_PI / 2);
    cr->arc(x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cr->arc(x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

}  // namespace

CardSurface::CardSurface()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), css_(Gtk::CssProvider::create()), clip_(CardClip::antiAlias) {
    get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void CardSurface::setDecoration(const BoxDecoration& decoration, const std::optional<EdgeInsets>& padding) {
    decoration_ = decoration;
    const EdgeInsets p = padding.value_or(EdgeInsets{});
    css_->load_from_data(fmt::format("* {{ {}padding: {}px {}px {}px {}px; }}", boxDecorationCss(decoration), p.top,
                                     p.right, p.bottom, p.left));
    queue_draw();
}

void CardSurface::setHighlight(Argb color) {
    if (highlight_ == color) return;
    highlight_ = color;
    queue_draw();
}

bool CardSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    auto style = get_style_context();
    // Background, outer shadows and border from the decoration's CSS.
    style->render_background(cr, 0, 0, w, h);
    style->render_frame(cr, 0, 0, w, h);

    const double border = decoration_.border ? decoration_.border->width : 0;
    const CornerRadius radius = decoration_.circle ? CornerRadius::all(std::min(w, h) / 2)
                                                   : decoration_.borderRadius.value_or(CornerRadius{});
    const auto clipToShape = [&](Cairo::Antialias antialias) {
        // The antialias in force when clipping decides the clip's edge.
        cr->set_antialias(antialias);
        roundedRect(cr, border, border, w - 2 * border, h - 2 * border, radius, border);
        cr->clip();
        cr->set_antialias(Cairo::ANTIALIAS_DEFAULT);
    };
    cr->save();
    if (clip_ != CardClip::none)
        clipToShape(clip_ == CardClip::hardEdge ? Cairo::ANTIALIAS_NONE : Cairo::ANTIALIAS_DEFAULT);
    for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
    cr->restore();
    // The highlight stays inside the shape whatever the content's clip.
    if (alphaOf(highlight_) > 0) {
        cr->save();
        clipToShape(Cairo::ANTIALIAS_DEFAULT);
        cr->set_source_rgba(redOf(highlight_) / 255.0, greenOf(highlight_) / 255.0, blueOf(highlight_) / 255.0,
                            alphaOf(highlight_) / 255.0);
        cr->paint();
        cr->restore();
    }
    return true;
}

void CardSurface::setClip(CardClip clip) {
    if (clip_ == clip) return;
    clip_ = clip;
    queue_draw();
}

}  // namespace vondi

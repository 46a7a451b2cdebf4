#include "vondi_common/widgets/cards/card_surface.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <cmath>
#include <list>
#include <string>
#include <unordered_map>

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

// The background, shadows and border of a decoration at one size, drawn
// once and painted again by every card of that size: a blurred shadow costs
// a mask on each draw, and a page of cards of one size draws the same one.
struct PaintedBackground {
    std::string css;
    int width, height, scale;
    int left, top, right, bottom;
    Cairo::RefPtr<Cairo::ImageSurface> image;
};

constexpr std::size_t kMostPainted = 48;
// Larger ones are drawn directly rather than held.
constexpr long kMostPaintedPixels = 1'000'000;

std::list<PaintedBackground>& paintedBackgrounds() {
    static std::list<PaintedBackground> painted;
    return painted;
}

// Whether cr maps user space onto whole device pixels, unscaled: a bitmap
// painted there lands exactly where direct drawing would.
bool paintsWholePixels(const Cairo::RefPtr<Cairo::Context>& cr) {
    Cairo::Matrix m;
    cr->get_matrix(m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
}

// One screen-wide sheet with a class for each decoration and padding in use.
// A sheet of a card's own would style the card apart, and every widget inside
// it too (GTK shares computed styles only between widgets of one sheet set).
struct CardSheet {
    Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
    std::string css;
    std::unordered_map<std::string, std::string> classes;
    CardSheet() {
        // Above the theme's sheets, as a card's own sheet was.
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    }
};

CardSheet& cardSheet() {
    static CardSheet* sheet = new CardSheet();
    return *sheet;
}

// The class whose rule holds these declarations; a new one is added to the sheet.
const std::string& cardClassFor(const std::string& declarations) {
    CardSheet& sheet = cardSheet();
    auto [at, added] = sheet.classes.try_emplace(declarations);
    if (added) {
        at->second = fmt::format("card-surface-{}", sheet.classes.size());
        sheet.css += "." + at->second + " { " + declarations + " }\n";
        sheet.provider->load_from_data(sheet.css);
    }
    return at->second;
}

}  // namespace

CardSurface::CardSurface() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), clip_(CardClip::antiAlias) {}

void CardSurface::setDecoration(const BoxDecoration& decoration, const std::optional<EdgeInsets>& padding) {
    decoration_ = decoration;
    const EdgeInsets p = padding.value_or(EdgeInsets{});
    cssText_ = fmt::format("{}padding: {}px {}px {}px {}px;", boxDecorationCss(decoration), p.top, p.right, p.bottom,
                           p.left);
    const std::string& name = cardClassFor(cssText_);
    if (name != cssClass_) {
        auto style = get_style_context();
        if (!cssClass_.empty()) style->remove_class(cssClass_);
        style->add_class(name);
        cssClass_ = name;
    }
    queue_draw();
}

void CardSurface::setHighlight(Argb color) {
    if (highlight_ == color) return;
    highlight_ = color;
    queue_draw();
}

bool CardSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    paintBackground(cr);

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

void CardSurface::paintBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width(), h = get_allocated_height();
    auto style = get_style_context();
    // Background, outer shadows and border from the decoration's CSS.
    const auto direct = [&](const Cairo::RefPtr<Cairo::Context>& to) {
        style->render_background(to, 0, 0, w, h);
        style->render_frame(to, 0, 0, w, h);
    };
    // What may be drawn around the allocation: the shadows' reach.
    const Gtk::Allocation at = get_allocation();
    const Gtk::Allocation reach = get_clip();
    const int left = std::max(0, at.get_x() - reach.get_x());
    const int top = std::max(0, at.get_y() - reach.get_y());
    const int right = std::max(0, reach.get_x() + reach.get_width() - at.get_x() - w);
    const int bottom = std::max(0, reach.get_y() + reach.get_height() - at.get_y() - h);
    const int scale = get_scale_factor();
    const long pixels = long(w + left + right) * scale * long(h + top + bottom) * scale;
    if (w <= 0 || h <= 0 || pixels > kMostPaintedPixels || !paintsWholePixels(cr)) return direct(cr);

    auto& painted = paintedBackgrounds();
    auto found = std::find_if(painted.begin(), painted.end(), [&](const PaintedBackground& p) {
        return p.width == w && p.height == h && p.scale == scale && p.left == left && p.top == top &&
               p.right == right && p.bottom == bottom && p.css == cssText_;
    });
    if (found == painted.end()) {
        auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, (w + left + right) * scale,
                                                 (h + top + bottom) * scale);
        cairo_surface_set_device_scale(image->cobj(), scale, scale);
        auto on = Cairo::Context::create(image);
        on->translate(left, top);
        direct(on);
        image->flush();
        if (painted.size() >= kMostPainted) painted.pop_back();
        painted.push_front({cssText_, w, h, scale, left, top, right, bottom, image});
        found = painted.begin();
    } else if (found != painted.begin()) {
        painted.splice(painted.begin(), painted, found);
        found = painted.begin();
    }
    cr->save();
    cr->set_source(found->image, -left, -top);
    // An opaque fill's middle, inside the border and clear of the corners, is one flat
    // colour: filled as a rectangle, the painted image is composited only around it.
    const double border = decoration_.border ? decoration_.border->width : 0;
    const double leftBorder = decoration_.leftBorder ? decoration_.leftBorder->width : 0;
    const CornerRadius corners = decoration_.borderRadius.value_or(CornerRadius{});
    const int inset = static_cast<int>(std::ceil(
        std::max(border, leftBorder) +
        std::max({corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight})));
    const bool flat = decoration_.color && alphaOf(*decoration_.color) == 255 && !decoration_.circle &&
                      w > 2 * inset + 8 && h > 2 * inset + 8;
    if (flat) {
        const int across = w + left + right;
        cr->rectangle(-left, -top, across, top + inset);
        cr->rectangle(-left, h - inset, across, inset + bottom);
        cr->rectangle(-left, inset, left + inset, h - 2 * inset);
        cr->rectangle(w - inset, inset, inset + right, h - 2 * inset);
        cr->save();
        cr->clip();
        cr->paint();
        cr->restore();
        const Argb c = *decoration_.color;
        cr->set_source_rgb(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
        cr->rectangle(inset, inset, w - 2 * inset, h - 2 * inset);
        cr->fill();
    } else {
        cr->paint();
    }
    cr->restore();
}

void CardSurface::setClip(CardClip clip) {
    if (clip_ == clip) return;
    clip_ = clip;
    queue_draw();
}

}  // namespace vondi

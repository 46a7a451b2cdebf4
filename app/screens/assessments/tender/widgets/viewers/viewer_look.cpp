#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"

#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>

namespace quillory::viewers {

Gtk::Widget* glyph(char32_t codePoint, int size, std::optional<vondi::Argb> color) {
    auto* widget = Gtk::manage(Glib::wrap(vondi::lucideIcon(codePoint, size)));
    if (color) vondi::setOwnStylesheet(*widget, "glyph-colour", "* { color: " + vondi::cssColor(*color) + "; }");
    return widget;
}

Gtk::Label* styledLabel(const std::string& text, const vondi::TextStyle& style, std::optional<int> weight,
                        vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    setLabelStyle(*label, style.fontSize.value_or(14), weight.value_or(style.fontWeight.value_or(400)), color);
    return label;
}

Gtk::Label* centredMessage(const char* name, const std::string& text, const vondi::TextStyle& style,
                          vondi::Argb color) {
    Gtk::Label* label = styledLabel(text, style, std::nullopt, color);
    label->set_name(name);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    return label;
}

void useTabularFigures(Gtk::Label& label) {
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    attributes = attributes ? pango_attr_list_copy(attributes) : pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

void setFill(Gtk::Widget& widget, vondi::Argb color, double radius, int padX, int padY) {
    vondi::setOwnStylesheet(widget, "viewer-fill",
                            "* { background-color: " + vondi::cssColor(color) +
                                "; border-radius: " + std::to_string(static_cast<int>(radius)) + "px; padding: " +
                                std::to_string(padY) + "px " + std::to_string(padX) + "px; }");
}

void setInset(Gtk::Widget& widget, int inset) {
    widget.set_margin_top(inset);
    widget.set_margin_bottom(inset);
    widget.set_margin_start(inset);
    widget.set_margin_end(inset);
}

void clearBox(Gtk::Box& box) {
    for (auto* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

Gtk::Widget* insetScroller(const char* name, Gtk::Widget& content, int inset) {
    auto* padded = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    setInset(*padded, inset);
    padded->pack_start(content, false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name(name);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*padded);
    return scroller;
}

void replaceToolbar(Gtk::Box& viewer, const Gtk::Widget& body, Gtk::Widget& toolbar) {
    if (auto children = viewer.get_children(); !children.empty() && children.front() != &body) {
        viewer.remove(*children.front());
        delete children.front();
    }
    viewer.pack_start(toolbar, false, false);
    viewer.reorder_child(toolbar, 0);
    toolbar.show_all();
}

const vondi::AppThemeData& themeOf(const Gtk::Widget& widget) { return vondi::appThemeOf(widget); }

Gtk::Button* glyphButton(const char* name, char32_t codePoint, const std::string& label) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*glyph(codePoint, 18), false, false);
    content->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
    button->add(*content);
    button->set_halign(Gtk::ALIGN_CENTER);
    return button;
}

Gtk::Widget* glyphTile(const char* name, char32_t codePoint, vondi::Argb tint) {
    auto* tile = Gtk::manage(new Gtk::Box());
    tile->set_name(name);
    tile->set_size_request(80, 80);
    tile->set_halign(Gtk::ALIGN_CENTER);
    setFill(*tile, vondi::withOpacity(tint, 0.12), vondi::AppShape::lg, 0, 0);
    auto* icon = glyph(codePoint, 40, tint);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    tile->pack_start(*icon, true, true);
    return tile;
}

ProgressRing::ProgressRing(int size, double strokeWidth) : stroke_(strokeWidth) {
    set_size_request(size, size);
    set_name("progress_ring");
    setFraction(std::nullopt);
}

// GTK drops the tick callback with the widget.
ProgressRing::~ProgressRing() = default;

void ProgressRing::setFraction(std::optional<double> fraction) {
    if (fraction) fraction = std::clamp(*fraction, 0.0, 1.0);
    fraction_ = fraction;
    if (!fraction_ && !tick_) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            phase_ = std::fmod(static_cast<double>(clock->get_frame_time()) / 1e6, 1.0);
            queue_draw();
            return true;
        });
    } else if (fraction_ && tick_) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    queue_draw();
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double radius = std::max(0.0, std::min(w, h) / 2 - stroke_ / 2);
    const auto color = themeOf(*this).colorScheme.primary;
    cr->set_line_width(stroke_);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        0.2);
    cr->arc(w / 2, h / 2, radius, 0, 2 * M_PI);
    cr->stroke();
    cr->set_source_rgb(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0);
    const double top = -M_PI / 2;
    if (fraction_) {
        if (*fraction_ > 0) cr->arc(w / 2, h / 2, radius, top, top + 2 * M_PI * *fraction_);
    } else {
        const double start = top + 2 * M_PI * phase_;
        cr->arc(w / 2, h / 2, radius, start, start + M_PI / 2);
    }
    cr->stroke();
    return true;
}

}  // namespace quillory::viewers

#include "app/screens/inspections/entries/entry_card_buttons.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/shaped_text.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kIcon = 18;
constexpr int kGap = 6;

// The button's own CSS box draws nothing in any state: the look is painted. Given to each
// button (one parsed sheet for all), so the first card restyles nothing else on the screen.
constexpr const char* kCaptureCss =
    "button.entry-capture, button.entry-capture:hover, button.entry-capture:active, "
    "button.entry-capture:disabled { background-color: transparent; background-image: none; "
    "box-shadow: none; border-color: transparent; }\n";

struct Ink {
    std::optional<vondi::Argb> fill;
    vondi::Argb ink;
};

Ink inkOf(CaptureButtonLook look, const vondi::ColorScheme& s, bool enabled) {
    if (!enabled) {
        return {look == CaptureButtonLook::text ? std::nullopt : std::optional(vondi::withOpacity(s.onSurface, 0.12)),
                vondi::withOpacity(s.onSurface, 0.38)};
    }
    switch (look) {
        case CaptureButtonLook::filled: return {s.primary, s.onPrimary};
        case CaptureButtonLook::tonal: return {s.secondaryContainer, s.onSecondaryContainer};
        case CaptureButtonLook::stop: return {s.error, s.onError};
        case CaptureButtonLook::text: break;
    }
    return {std::nullopt, s.primary};
}

constexpr int kClipIcon = 22;
constexpr int kClipGap = 10;
// The least room a wrapping text asks for (about ten characters).
constexpr int kLeastText = 80;

}  // namespace

std::string widgetFontText(Gtk::Widget& widget) {
    PangoFontDescription* font = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(widget.gobj()));
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    char* text = font ? pango_font_description_to_string(font) : nullptr;
    std::string out = text ? text : "";
    g_free(text);
    if (font) pango_font_description_free(font);
    return out;
}

CaptureButton::CaptureButton() {
    get_style_context()->add_class("entry-capture");
    vondi::setSharedStylesheet(*this, "entry-capture", kCaptureCss);
}

CaptureButton::~CaptureButton() = default;

void CaptureButton::setFace(const std::string& icon, const std::string& text, CaptureButtonLook look) {
    if (icon != icon_ || look != look_) {
        icon_ = icon;
        look_ = look;
        queue_draw();
    }
    if (text != text_) {
        const bool sameRoom = reserved(text_) && reserved(text);
        text_ = text;
        layout_.reset();
        if (accessible_) get_accessible()->set_name(text);
        if (sameRoom) {
            queue_draw();
        } else {
            queue_resize();
        }
    }
}

void CaptureButton::reserveTexts(std::vector<std::string> texts) {
    reserved_ = std::move(texts);
    reservedWidth_ = -1;
    queue_resize();
}

bool CaptureButton::reserved(const std::string& text) const {
    return std::find(reserved_.begin(), reserved_.end(), text) != reserved_.end();
}

int CaptureButton::textWidth() const {
    int w = 0, h = 0;
    layout()->get_pixel_size(w, h);
    if (reserved_.empty()) return w;
    if (reservedWidth_ < 0) {
        reservedWidth_ = 0;
        for (const std::string& text : reserved_) {
            int rw = 0, rh = 0;
            pango_layout_get_pixel_size(
                vondi::sharedShapedText(GTK_WIDGET(const_cast<CaptureButton*>(this)->gobj()), text), &rw, &rh);
            reservedWidth_ = std::max(reservedWidth_, rw);
        }
    }
    return std::max(w, reservedWidth_);
}

const Glib::RefPtr<Pango::Layout>& CaptureButton::layout() const {
    // The few labels every card shows are shaped once for all of them.
    if (!layout_) layout_ = Glib::wrap(vondi::sharedShapedText(GTK_WIDGET(const_cast<CaptureButton*>(this)->gobj()), text_), true);
    return layout_;
}

void CaptureButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Without a child the button asks for its padding and border alone.
    Gtk::Button::get_preferred_width_vfunc(minimum, natural);
    // A text-only button gives the icon no room.
    const int icon = icon_.empty() ? 0 : kIcon;
    const int content = icon + (text_.empty() ? 0 : (icon ? kGap : 0) + textWidth());
    minimum += content;
    natural += content;
}

void CaptureButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // The compact button's least height holds the icon and a line of its font.
    Gtk::Button::get_preferred_height_vfunc(minimum, natural);
    int w = 0, h = 0;
    layout()->get_pixel_size(w, h);
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(const_cast<CaptureButton*>(this)->gobj()));
    GtkBorder padding, border;
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
    const int needed = std::max(kIcon, h) + padding.top + padding.bottom + border.top + border.bottom;
    minimum = std::max(minimum, needed);
    natural = std::max(natural, needed);
}

void CaptureButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void CaptureButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool CaptureButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& s = theme.colorScheme;
    const double w = get_allocated_width(), h = get_allocated_height();
    const Ink ink = inkOf(look_, s, is_sensitive());
    const double radius = std::min(h / 2, theme.filledButton.shape.radius.topLeft);
    if (ink.fill) {
        vondi::roundedRectPath(cr->cobj(), {0, 0, w, h}, radius);
        vondi::setSourceArgb(cr->cobj(), *ink.fill);
        cr->fill();
    }
    // Hover and press as a layer of the ink, as the theme's buttons show them.
    const Gtk::StateFlags state = get_state_flags();
    const double layer = (state & Gtk::STATE_FLAG_ACTIVE) ? 0.12 : (state & Gtk::STATE_FLAG_PRELIGHT) ? 0.08 : 0;
    if (layer > 0 && is_sensitive()) {
        vondi::roundedRectPath(cr->cobj(), {0, 0, w, h}, radius);
        vondi::setSourceArgb(cr->cobj(), ink.ink, layer);
        cr->fill();
    }
    // The box draws nothing but the focus ring (its CSS is clear): asked for only while it shows.
    if (has_visible_focus()) Gtk::Button::on_draw(cr);
    int tw = 0, th = 0;
    layout()->get_pixel_size(tw, th);
    const int iconRoom = icon_.empty() ? 0 : kIcon + kGap;
    const double content = (icon_.empty() ? 0 : kIcon) + (text_.empty() ? 0 : (icon_.empty() ? 0 : kGap) + tw);
    const double x = std::floor((w - content) / 2);
    vondi::setSourceArgb(cr->cobj(), ink.ink);
    if (!icon_.empty()) {
        cr->save();
        cr->translate(x, std::floor((h - kIcon) / 2));
        vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                              vondi::IconGlyph{vondi::kMaterialIconsFamily, icon_, "MaterialIcons",
                                               vondi::materialIconCodepoint(icon_), kIcon, "material-icon"},
                              kIcon, kIcon);
        cr->restore();
    }
    if (!text_.empty()) {
        cr->move_to(x + iconRoom, std::floor((h - th) / 2));
        pango_cairo_show_layout(cr->cobj(), layout()->gobj());
    }
    return true;
}

Glib::RefPtr<Atk::Object> CaptureButton::get_accessible_vfunc() {
    auto accessible = Gtk::Button::get_accessible_vfunc();
    accessible_ = true;
    if (accessible) accessible->set_name(text_);
    return accessible;
}

void CaptureButton::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes the label again; a new state (hover, disabled) only repaints.
    std::string now = widgetFontText(*this);
    if (now == font_) return;
    font_ = std::move(now);
    layout_.reset();
    reservedWidth_ = -1;
    queue_resize();
}

ClipButton::ClipButton(std::string name, std::string subtitle) {
    name_.text = std::move(name);
    subtitle_.text = std::move(subtitle);
    get_style_context()->add_class("flat");
}

ClipButton::~ClipButton() = default;

void ClipButton::setTheme(const vondi::AppThemeData& theme) {
    const auto restyle = [](Line& line, const vondi::TextStyle& style, vondi::Argb ink) {
        line.ink = ink;
        if (line.style == style) return false;
        line.style = style;
        line.whole.reset();
        line.wrapped.reset();
        return true;
    };
    const bool a = restyle(name_, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
    const bool b = restyle(subtitle_, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    if (a || b) queue_resize();
    queue_draw();
}

std::optional<std::string> ClipButton::shownText(std::string_view part) const {
    if (part == "entry-clip-name") return name_.text;
    if (part == "entry-clip-subtitle") return subtitle_.text;
    return std::nullopt;
}

void ClipButton::shape(Line& line) const {
    if (line.whole) return;
    // From the shared cache: the subtitles ("Server transcript available", …) and "Voice clip"
    // are the same on many cards. Never changed here: a narrower room wraps a copy.
    PangoAttrList* attributes = nullptr;
    if (line.style) {
        attributes = pango_attr_list_new();
        vondi::TextStyle shapeOnly = *line.style;
        shapeOnly.color.reset();
        vondi::insertTextStyle(attributes, shapeOnly, std::nullopt);
    }
    line.whole = Glib::wrap(
        vondi::sharedShapedText(GTK_WIDGET(const_cast<ClipButton*>(this)->gobj()), line.text, nullptr, attributes), true);
    if (attributes) pango_attr_list_unref(attributes);
    line.whole->get_pixel_size(line.width, line.height);
    line.wrapped.reset();
    line.wrappedAt = -1;
}

int ClipButton::heightIn(Line& line, int room) const {
    shape(line);
    if (line.text.empty()) return 0;
    if (room >= line.width) return line.height;
    if (line.wrappedAt != room) {
        if (!line.wrapped) {
            line.wrapped = line.whole->copy();
            line.wrapped->set_wrap(Pango::WRAP_WORD_CHAR);
        }
        line.wrapped->set_width(std::max(1, room) * PANGO_SCALE);
        int w = 0;
        line.wrapped->get_pixel_size(w, line.wrappedHeight);
        line.wrappedAt = room;
    }
    return line.wrappedHeight;
}

std::pair<int, int> ClipButton::frame() const {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(const_cast<ClipButton*>(this)->gobj()));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding, border;
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    return {padding.left + padding.right + border.left + border.right,
            padding.top + padding.bottom + border.top + border.bottom};
}

Gtk::SizeRequestMode ClipButton::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ClipButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    shape(name_);
    shape(subtitle_);
    const int across = frame().first + kClipIcon + kClipGap;
    const int widest = std::max(name_.width, subtitle_.width);
    minimum = across + std::min(widest, kLeastText);
    natural = across + widest;
}

void ClipButton::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const auto [across, down] = frame();
    const int room = std::max(1, width - across - kClipIcon - kClipGap);
    const int texts = heightIn(name_, room) + heightIn(subtitle_, room);
    minimum = natural = down + std::max(kClipIcon, texts);
}

void ClipButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int m = 0, n = 0;
    get_preferred_width_vfunc(m, n);
    get_preferred_height_for_width_vfunc(n, minimum, natural);
}

void ClipButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool ClipButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Button::on_draw(cr);
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding, border;
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    const int left = padding.left + border.left;
    const int top = padding.top + border.top;
    const int inner = get_allocated_height() - top - padding.bottom - border.bottom;
    const int room = std::max(1, get_allocated_width() - left - padding.right - border.right - kClipIcon - kClipGap);
    const int nameHeight = heightIn(name_, room);
    const int texts = nameHeight + heightIn(subtitle_, room);
    // The icon in the button's own colour, centred across the two lines.
    GdkRGBA color;
    gtk_style_context_get_color(style, state, &color);
    gdk_cairo_set_source_rgba(cr->cobj(), &color);
    cr->save();
    cr->translate(left, top + std::max(0, (inner - kClipIcon) / 2));
    vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                          vondi::IconGlyph{vondi::kMaterialIconsFamily, "play_arrow", "MaterialIcons",
                                           vondi::materialIconCodepoint("play_arrow"), kClipIcon, "material-icon"},
                          kClipIcon, kClipIcon);
    cr->restore();
    int y = top + std::max(0, (inner - texts) / 2);
    for (Line* line : {&name_, &subtitle_}) {
        if (line->text.empty()) continue;
        const int height = heightIn(*line, room);
        const auto& layout = room >= line->width ? line->whole : line->wrapped;
        if (line->style) {
            vondi::setSourceArgb(cr->cobj(), line->ink);
        } else {
            gdk_cairo_set_source_rgba(cr->cobj(), &color);
        }
        cr->move_to(left + kClipIcon + kClipGap, y);
        pango_cairo_show_layout(cr->cobj(), layout->gobj());
        y += height;
    }
    return true;
}

Glib::RefPtr<Atk::Object> ClipButton::get_accessible_vfunc() {
    // Its texts are painted: the button carries the clip's name for assistive tools.
    auto accessible = Gtk::Button::get_accessible_vfunc();
    if (accessible) accessible->set_name(name_.text);
    return accessible;
}

void ClipButton::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A new font shapes again; a new state (hover, pressed) only repaints.
    std::string now = widgetFontText(*this);
    if (now == font_) return;
    font_ = std::move(now);
    name_.whole.reset();
    subtitle_.whole.reset();
    queue_resize();
}

}  // namespace quillory

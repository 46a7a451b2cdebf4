#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "app/screens/assessments/widgets/line_items/line_item_kept_drawings.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <atk/atk.h>
#include <atkmm/object.h>
#include <gtk/gtk.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace quillory {

namespace {

void setSource(cairo_t* cr, vondi::Argb color) { vondi::setSourceArgb(cr, color); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    vondi::roundedRectPath(cr, {x, y, w, h}, r);
}

PangoFontDescription* fontOf(const std::string& family, double size, int weight) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.empty() ? "sans-serif" : family.c_str());
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
    return font;
}

// The text layout: every run's colour, weight and size as attributes over one string.
PangoLayout* textLayout(cairo_t* cr, const PillSpec& pillSpec, double maxTextWidth) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = fontOf(pillSpec.fontFamily, pillSpec.fontSize, 400);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const PillRun& run : pillSpec.runs) {
        const auto start = static_cast<guint>(text.size());
        text += run.text;
        const auto end = static_cast<guint>(text.size());
        auto add = [&](PangoAttribute* attr) {
            attr->start_index = start;
            attr->end_index = end;
            pango_attr_list_insert(attrs, attr);
        };
        add(pango_attr_foreground_new(static_cast<guint16>(vondi::redOf(run.color) * 257),
                                      static_cast<guint16>(vondi::greenOf(run.color) * 257),
                                      static_cast<guint16>(vondi::blueOf(run.color) * 257)));
        add(pango_attr_foreground_alpha_new(static_cast<guint16>(vondi::alphaOf(run.color) * 257)));
        add(pango_attr_weight_new(static_cast<PangoWeight>(run.weight)));
        if (run.size) add(pango_attr_size_new_absolute(static_cast<int>(*run.size * PANGO_SCALE)));
        if (pillSpec.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (maxTextWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(maxTextWidth * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    return layout;
}

PangoLayout* glyphLayout(cairo_t* cr, const std::string& glyph, double size, vondi::Argb) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = fontOf(vondi::kMaterialIconsFamily, size, 400);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, glyph.c_str(), -1);
    return layout;
}

std::string glyphText(const std::string& icon) {
    auto code = vondi::materialIconCodepoint(icon);
    if (!code) return {};
    char buffer[8] = {};
    const int length = g_unichar_to_utf8(static_cast<gunichar>(*code), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

struct Layout {
    double width = 0, height = 0;
    double iconX = 0, barX = 0, textX = 0, textWidth = 0, textHeight = 0;
    PangoLayout* text = nullptr;  // owned; null without text

    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() {
        if (text) g_object_unref(text);
    }
};

// Where each part goes; measureText gives the text's pixel size in the room it has.
template <typename MeasureText>
void layOut(const PillSpec& pillSpec, Layout& l, MeasureText measureText) {
    if (pillSpec.square) {
        l.width = l.height = *pillSpec.square;
        return;
    }
    double x = pillSpec.paddingX;
    double content = pillSpec.icon.empty() ? 0 : pillSpec.iconSize;
    if (!pillSpec.icon.empty()) {
        l.iconX = x;
        x += pillSpec.iconSize;
    }
    if (pillSpec.barFraction) {
        if (x > pillSpec.paddingX) x += pillSpec.gap;
        l.barX = x;
        x += pillSpec.barWidth;
        content = std::max(content, pillSpec.barHeight);
    }
    const std::string text = pillSpec.text();
    if (!text.empty()) {
        if (x > pillSpec.paddingX) x += pillSpec.gap;
        l.textX = x;
        const double room = pillSpec.maxWidth > 0 ? std::max(1.0, pillSpec.maxWidth - x - pillSpec.paddingX) : 0;
        const auto [w, h] = measureText(room);
        l.textWidth = w;
        l.textHeight = h;
        x += w;
        content = std::max(content, static_cast<double>(h));
    }
    l.width = x + pillSpec.paddingX;
    l.height = content + 2 * pillSpec.paddingY;
}

cairo_t* measuringContext() {
    static cairo_t* const cr = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* context = cairo_create(surface);
        cairo_surface_destroy(surface);
        return context;
    }();
    return cr;
}

// What shapes a text layout: its font, every run's text, colour, weight and size, the
// underline and the room it ellipsizes in. Texts are length-prefixed, so no text can spell
// out another pill's runs.
std::string textKey(const PillSpec& pillSpec, double room) {
    std::string key = "t" + std::to_string(pillSpec.fontFamily.size()) + ':' + pillSpec.fontFamily + '\x1f' +
                      std::to_string(pillSpec.fontSize) + '\x1f' + std::to_string(room) +
                      (pillSpec.underline ? "\x1fu" : "");
    for (const PillRun& run : pillSpec.runs) {
        key += '\x1e' + std::to_string(run.color) + '\x1f' + std::to_string(run.weight) + '\x1f' +
               (run.size ? std::to_string(*run.size) : "") + '\x1f' + std::to_string(run.text.size()) + ':' + run.text;
    }
    return key;
}

// Layouts shared by every pill that shows the same text: rows repeat the same few badges
// and chips, and each is shaped once rather than once per widget. A layout is brought up
// to each paint's font options and transform before use, and shapes again by itself after
// a change of either or of the fonts; a new default font map starts afresh.
struct SharedLayouts {
    std::unordered_map<std::string, PangoLayout*> layouts;
    const void* fontMap = nullptr;

    ~SharedLayouts() { clear(); }
    void clear() {
        for (auto& [key, layout] : layouts) g_object_unref(layout);
        layouts.clear();
    }
};

// What a layout was last brought up to: the paint's transform without its offset and the
// font options of its surface and context, merged as Pango merges them.
struct PaintedFor {
    double xx, yx, xy, yy;
    cairo_font_options_t* options;
    ~PaintedFor() { cairo_font_options_destroy(options); }
};

GQuark paintedForQuark() {
    static const GQuark quark = g_quark_from_static_string("quillory-pill-painted-for");
    return quark;
}

// Brings a layout up to cr as pango_cairo_update_layout does, but only when cr differs from
// what it was last brought up to: an update marks the layout's context changed even when
// nothing is, and the layout would be shaped again at every paint.
void followPaint(cairo_t* cr, PangoLayout* layout) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(options, own);
    cairo_font_options_destroy(own);
    auto* last = static_cast<PaintedFor*>(g_object_get_qdata(G_OBJECT(layout), paintedForQuark()));
    if (last && last->xx == matrix.xx && last->yx == matrix.yx && last->xy == matrix.xy && last->yy == matrix.yy &&
        cairo_font_options_equal(last->options, options)) {
        cairo_font_options_destroy(options);
        return;
    }
    pango_cairo_update_layout(cr, layout);
    g_object_set_qdata_full(G_OBJECT(layout), paintedForQuark(),
                            new PaintedFor{matrix.xx, matrix.yx, matrix.xy, matrix.yy, options},
                            [](gpointer data) { delete static_cast<PaintedFor*>(data); });
}

// A reference the caller owns.
template <typename Make>
PangoLayout* sharedLayout(std::string key, Make make) {
    // Never destroyed: unreferenced at exit, the layouts would outlive the fonts.
    static SharedLayouts& shared = *new SharedLayouts;
    const void* fontMap = pango_cairo_font_map_get_default();
    if (shared.fontMap != fontMap) {
        shared.clear();
        shared.fontMap = fontMap;
    }
    if (auto it = shared.layouts.find(key); it != shared.layouts.end()) return PANGO_LAYOUT(g_object_ref(it->second));
    PangoLayout* layout = make();
    // Long texts are made each time, so the remembered keys stay small and few.
    if (key.size() > 512) return layout;
    if (shared.layouts.size() >= 1024) shared.clear();
    shared.layouts.emplace(std::move(key), PANGO_LAYOUT(g_object_ref(layout)));
    return layout;
}

// A layout for this paint (a reference the caller drops), brought up to cr's font options and
// transform: the one kept from this pill's last paint, or else the one shared by pills of that
// key (made now if none), then kept.
template <typename Key, typename Make>
PangoLayout* keptLayout(cairo_t* cr, PillTexts* kept, PangoLayout* PillTexts::*slot, Key key, Make make) {
    if (kept) {
        const void* fontMap = pango_cairo_font_map_get_default();
        if (kept->fontMap != fontMap) {
            kept->clear();
            kept->fontMap = fontMap;
        }
    }
    PangoLayout* layout = kept ? kept->*slot : nullptr;
    if (layout) {
        g_object_ref(layout);
    } else {
        layout = sharedLayout(key(), make);
        if (kept) kept->*slot = PANGO_LAYOUT(g_object_ref(layout));
    }
    followPaint(cr, layout);
    return layout;
}

void paintGlyph(cairo_t* cr, const std::string& icon, double size, vondi::Argb color, double cx, double cy,
                PillTexts* kept) {
    const std::string glyph = glyphText(icon);
    if (glyph.empty()) {
        setSource(cr, color);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, cx - size / 2 + 0.5, cy - size / 2 + 0.5, size - 1, size - 1);
        cairo_stroke(cr);
        return;
    }
    PangoLayout* layout = keptLayout(
        cr, kept, &PillTexts::glyph, [&] { return "g" + std::to_string(size) + ':' + glyph; },
        [&] { return glyphLayout(cr, glyph, size, color); });
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    setSource(cr, color);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

std::string PillSpec::text() const {
    std::string all;
    for (const PillRun& run : runs) all += run.text;
    return all;
}

PillSpec tintedPill(vondi::Argb color, double fillOpacity, std::optional<double> borderOpacity) {
    PillSpec pillSpec;
    pillSpec.fill = vondi::withOpacity(color, fillOpacity);
    if (borderOpacity) pillSpec.border = vondi::withOpacity(color, *borderOpacity);
    pillSpec.iconColor = color;
    return pillSpec;
}

PillSize measurePill(const PillSpec& pillSpec) {
    Layout l;
    layOut(pillSpec, l, [&pillSpec](double room) {
        // Rows repeat the same few texts: each is shaped once. Colours leave the size alone.
        // Texts are length-prefixed, so no text can spell out another pill's runs; long
        // ones are measured each time, so the remembered keys stay small.
        static std::unordered_map<std::string, std::pair<int, int>> sizes;
        std::string key = std::to_string(pillSpec.fontFamily.size()) + ':' + pillSpec.fontFamily + '\x1f' +
                          std::to_string(pillSpec.fontSize) + '\x1f' + std::to_string(room) +
                          (pillSpec.underline ? "\x1fu" : "");
        for (const PillRun& run : pillSpec.runs) {
            key += '\x1e' + std::to_string(run.weight) + '\x1f' + (run.size ? std::to_string(*run.size) : "") + '\x1f' +
                   std::to_string(run.text.size()) + ':' + run.text;
        }
        if (const auto known = sizes.find(key); known != sizes.end()) return known->second;
        PangoLayout* layout = textLayout(measuringContext(), pillSpec, room);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        if (key.size() > 512) return std::pair(w, h);
        if (sizes.size() >= 4096) sizes.clear();
        return sizes.emplace(std::move(key), std::pair(w, h)).first->second;
    });
    return {l.width, l.height};
}

void PillTexts::clear() {
    for (PangoLayout** layout : {&text, &glyph, &badge}) {
        if (*layout) g_object_unref(*layout);
        *layout = nullptr;
    }
    fontMap = nullptr;
}

namespace {

void paintPlate(cairo_t* cr, const PillSpec& pillSpec, double width, double height) {
    const double inset = pillSpec.border ? pillSpec.borderWidth / 2 : 0;
    roundedRect(cr, inset, inset, width - 2 * inset, height - 2 * inset, pillSpec.radius);
    if (pillSpec.fill) {
        setSource(cr, *pillSpec.fill);
        cairo_fill_preserve(cr);
    }
    if (pillSpec.border) {
        setSource(cr, *pillSpec.border);
        cairo_set_line_width(cr, pillSpec.borderWidth);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

// Plates drawn once for each look, size, scale and place within a device pixel: a list draws
// the same few badges row after row, and a rounded plate's fill and border cost far more than a copy.
struct PlateKey {
    vondi::Argb fill, border;
    bool hasFill, hasBorder;
    double borderWidth, radius, width, height, scale, phaseX, phaseY;
    bool operator==(const PlateKey&) const = default;
};
struct PlateKeyHash {
    std::size_t operator()(const PlateKey& key) const {
        std::size_t h = std::hash<std::uint64_t>{}((std::uint64_t{key.fill} << 32) | key.border);
        for (double v : {key.borderWidth, key.radius, key.width, key.height, key.scale, key.phaseX, key.phaseY}) {
            h = h * 1099511628211ull ^ std::hash<double>{}(v);
        }
        return h * 31 + (key.hasFill ? 1 : 0) + (key.hasBorder ? 2 : 0);
    }
};
LineItemKeptDrawings<PlateKey, PlateKeyHash>& plates() {
    // Never destroyed: pills may be painted while the program's statics go.
    static auto& kept = *new LineItemKeptDrawings<PlateKey, PlateKeyHash>(256);
    return kept;
}

// Paints the plate at the current origin from a kept drawing; false when the context does not
// draw user units as whole device pixels moved only, where a copy would not land as a drawing.
bool paintKeptPlate(cairo_t* cr, const PillSpec& pillSpec, double width, double height) {
    const std::optional<LineItemDevicePlace> place = lineItemDevicePlace(cr);
    if (!place || width <= 0 || height <= 0) return false;
    const double scale = place->scale;
    const PlateKey key{pillSpec.fill.value_or(0),
                       pillSpec.border.value_or(0),
                       pillSpec.fill.has_value(),
                       pillSpec.border.has_value(),
                       pillSpec.borderWidth,
                       pillSpec.radius,
                       width,
                       height,
                       scale,
                       place->phaseX,
                       place->phaseY};
    const int pixelsWide = static_cast<int>(std::ceil(key.phaseX + width * scale)) + 1;
    const int pixelsHigh = static_cast<int>(std::ceil(key.phaseY + height * scale)) + 1;
    cairo_surface_t* plate = plates().drawing(key, pixelsWide, pixelsHigh, scale, [&](cairo_t* into) {
        cairo_translate(into, key.phaseX / scale, key.phaseY / scale);
        paintPlate(into, pillSpec, width, height);
    });
    cairo_set_source_surface(cr, plate, -key.phaseX / scale, -key.phaseY / scale);
    cairo_paint(cr);
    return true;
}

}  // namespace

PillSize paintPill(cairo_t* cr, const PillSpec& pillSpec, double x, double y, PillTexts* kept) {
    Layout l;
    layOut(pillSpec, l, [&](double room) {
        l.text = keptLayout(
            cr, kept, &PillTexts::text, [&] { return textKey(pillSpec, room); },
            [&] { return textLayout(cr, pillSpec, room); });
        int w = 0, h = 0;
        pango_layout_get_pixel_size(l.text, &w, &h);
        return std::pair(w, h);
    });
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if ((pillSpec.fill || pillSpec.border) && !paintKeptPlate(cr, pillSpec, l.width, l.height)) {
        paintPlate(cr, pillSpec, l.width, l.height);
    }
    const double middle = l.height / 2;
    if (!pillSpec.icon.empty()) {
        const double cx = pillSpec.square ? l.width / 2 : l.iconX + pillSpec.iconSize / 2;
        paintGlyph(cr, pillSpec.icon, pillSpec.iconSize, pillSpec.iconColor, cx, middle, kept);
        if (pillSpec.iconBadge) {
            const double r = std::max(6.0, pillSpec.iconSize * 0.36);
            const double bx = cx + pillSpec.iconSize / 2 - r / 2, by = middle - pillSpec.iconSize / 2 + r / 2;
            setSource(cr, pillSpec.iconBadgeFill);
            cairo_arc(cr, bx, by, r, 0, 2 * M_PI);
            cairo_fill(cr);
            PillSpec badge;
            badge.runs = {{*pillSpec.iconBadge, pillSpec.iconBadgeText, 700, r * 1.2}};
            PangoLayout* layout = keptLayout(
                cr, kept, &PillTexts::badge, [&] { return textKey(badge, 0); },
                [&] { return textLayout(cr, badge, 0); });
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            cairo_move_to(cr, bx - w / 2.0, by - h / 2.0);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
    }
    if (pillSpec.barFraction && !pillSpec.square) {
        const double by = middle - pillSpec.barHeight / 2;
        setSource(cr, pillSpec.barTrack);
        roundedRect(cr, l.barX, by, pillSpec.barWidth, pillSpec.barHeight, pillSpec.barHeight / 2);
        cairo_fill(cr);
        const double fraction = std::clamp(*pillSpec.barFraction, 0.0, 1.0);
        if (fraction > 0) {
            setSource(cr, pillSpec.barFill);
            roundedRect(cr, l.barX, by, pillSpec.barWidth * fraction, pillSpec.barHeight, pillSpec.barHeight / 2);
            cairo_fill(cr);
        }
    }
    if (l.text && l.textWidth > 0) {
        cairo_move_to(cr, l.textX, middle - l.textHeight / 2);
        pango_cairo_show_layout(cr, l.text);
    }
    cairo_restore(cr);
    return {l.width, l.height};
}

// ---- the widget ----

LineItemPill::LineItemPill(PillSpec pillSpec, const std::string& name) {
    if (!name.empty()) set_name(name);
    // Drawn on the parent's window: a window of its own per pill is most of
    // what realising and mapping a row of them costs. Taps, the pointer
    // cursor and crossing events need one (setOnTap, needOwnWindow).
    set_has_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    setSpec(std::move(pillSpec));
}

void LineItemPill::setSpec(PillSpec pillSpec) {
    spec_ = std::move(pillSpec);
    texts_.clear();
    size_ = measurePill(spec_);
    set_size_request(static_cast<int>(std::ceil(size_.width)), static_cast<int>(std::ceil(size_.height)));
    queue_resize();
    queue_draw();
}

void LineItemPill::setAccessible(const std::string& name, const std::string& description, bool button) {
    accessibleName_ = name;
    accessibleDescription_ = description;
    accessibleButton_ = button;
    accessibleGiven_ = true;
    // The object is made when something first asks for it (most pills are never read out).
    if (accessibleMade_) applyAccessible(gtk_widget_get_accessible(GTK_WIDGET(gobj())));
}

Glib::RefPtr<Atk::Object> LineItemPill::get_accessible_vfunc() {
    Glib::RefPtr<Atk::Object> atk = Gtk::DrawingArea::get_accessible_vfunc();
    if (atk && !std::exchange(accessibleMade_, true) && accessibleGiven_) applyAccessible(atk->gobj());
    return atk;
}

void LineItemPill::applyAccessible(AtkObject* atk) const {
    if (!atk) return;
    atk_object_set_name(atk, accessibleName_.c_str());
    atk_object_set_description(atk, accessibleDescription_.c_str());
    atk_object_set_role(atk, accessibleButton_ ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_DRAWING_AREA);
}

void LineItemPill::needOwnWindow() {
    if (get_has_window()) return;
    if (!get_realized()) {
        set_has_window(true);
        return;
    }
    const bool mapped = get_mapped();
    unrealize();
    set_has_window(true);
    realize();
    if (mapped) map();
}

void LineItemPill::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    if (onTap_) needOwnWindow();
    set_can_focus(static_cast<bool>(onTap_));
    if (get_realized()) showCursor();
}

void LineItemPill::on_realize() {
    Gtk::DrawingArea::on_realize();
    showCursor();
}

void LineItemPill::showCursor() {
    // Without a window of its own the window is the parent's: its cursor is not the pill's to set.
    if (!get_has_window()) return;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gobj()));
    if (!window) return;
    GdkCursor* cursor = onTap_ ? gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer") : nullptr;
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
}

bool LineItemPill::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintPill(cr->cobj(), spec_, 0, std::max(0.0, (get_allocated_height() - size_.height) / 2), &texts_);
    return true;
}

bool LineItemPill::on_button_press_event(GdkEventButton* event) { return onTap_ && event->button == 1; }

bool LineItemPill::on_button_release_event(GdkEventButton* event) {
    if (!onTap_ || event->button != 1) return false;
    auto tap = onTap_;
    tap();
    return true;
}

bool LineItemPill::on_key_press_event(GdkEventKey* event) {
    if (onTap_ && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_space)) {
        auto tap = onTap_;
        tap();
        return true;
    }
    return Gtk::DrawingArea::on_key_press_event(event);
}

// ---- the strip ----

LineItemPillStrip::LineItemPillStrip(std::vector<Entry> entries, int spacing, int runSpacing, Gtk::Align align,
                                     int maxWidth)
    : entries_(std::move(entries)),
      spacing_(spacing),
      runSpacing_(runSpacing),
      alignEnd_(align == Gtk::ALIGN_END),
      maxWidth_(maxWidth) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_halign(align);
    bool tips = false;
    sizes_.reserve(entries_.size());
    texts_ = std::vector<PillTexts>(entries_.size());
    for (Entry& entry : entries_) {
        const PillSize size = measurePill(entry.look);
        // As a pill widget asks: its painted size rounded up.
        sizes_.push_back(
            {static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)), size.height});
        if (entry.accessible.empty()) entry.accessible = entry.tooltip.empty() ? entry.look.text() : entry.tooltip;
        tips = tips || !entry.tooltip.empty();
    }
    if (tips) {
        set_has_tooltip(true);
        signal_query_tooltip().connect(
            [this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) { return tooltipAt(x, y, tooltip); });
    }
}

LineItemPillStrip* LineItemPillStrip::line(std::vector<Entry> entries, int spacing) {
    auto* strip = Gtk::manage(new LineItemPillStrip(std::move(entries), spacing, 0, Gtk::ALIGN_FILL));
    strip->oneLine_ = true;
    return strip;
}

const LineItemPillStrip::Entry* LineItemPillStrip::find(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

int LineItemPillStrip::naturalWidth() const {
    int natural = 0;
    for (std::size_t i = 0; i < sizes_.size(); ++i) natural += sizes_[i].width + (i == 0 ? 0 : spacing_);
    return maxWidth_ > 0 ? std::min(natural, maxWidth_) : natural;
}

int LineItemPillStrip::arrange(int width, int height, std::vector<Gdk::Rectangle>* places) const {
    if (places) places->assign(sizes_.size(), Gdk::Rectangle(0, 0, 0, 0));
    if (oneLine_) {
        // As a box places pills centred in its height: each at its own size, never squeezed.
        int x = 0, tallest = 0;
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            const Sized& size = sizes_[i];
            if (places) (*places)[i] = Gdk::Rectangle(x, (height - size.height) / 2, size.width, size.height);
            x += size.width + spacing_;
            tallest = std::max(tallest, size.height);
        }
        return tallest;
    }
    int x = 0, y = 0, runHeight = 0;
    std::size_t runStart = 0;
    const auto closeRun = [&](std::size_t end) {
        if (!places) return;
        const int shift = alignEnd_ ? std::max(0, width - (x - spacing_)) : 0;
        for (std::size_t j = runStart; j < end; ++j) {
            Gdk::Rectangle& place = (*places)[j];
            place.set_y(y + (runHeight - place.get_height()) / 2);
            place.set_x(place.get_x() + shift);
        }
    };
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        const int w = std::min(sizes_[i].width, std::max(width, 1));
        const int h = sizes_[i].height;
        if (x > 0 && x + w > width) {
            closeRun(i);
            y += runHeight + runSpacing_;
            x = 0;
            runHeight = 0;
            runStart = i;
        }
        if (places) (*places)[i] = Gdk::Rectangle(x, 0, w, h);
        x += w + spacing_;
        runHeight = std::max(runHeight, h);
    }
    closeRun(sizes_.size());
    return sizes_.empty() ? 0 : y + runHeight;
}

std::vector<Gdk::Rectangle> LineItemPillStrip::places() const {
    std::vector<Gdk::Rectangle> out;
    arrange(get_allocated_width(), get_allocated_height(), &out);
    return out;
}

Gtk::SizeRequestMode LineItemPillStrip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineItemPillStrip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    for (const Sized& size : sizes_) minimum = std::max(minimum, size.width);
    if (maxWidth_ > 0) minimum = std::min(minimum, maxWidth_);
    natural = naturalWidth();
    if (oneLine_) minimum = natural;
}

void LineItemPillStrip::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = arrange(width, 0, nullptr);
}

void LineItemPillStrip::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int narrowest = 0, widest = 0;
    get_preferred_width_vfunc(narrowest, widest);
    minimum = arrange(narrowest, 0, nullptr);
    natural = std::max(minimum, arrange(widest, 0, nullptr));
}

void LineItemPillStrip::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool LineItemPillStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const std::vector<Gdk::Rectangle> at = places();
    cairo_t* c = cr->cobj();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Gdk::Rectangle& place = at[i];
        if (place.get_width() <= 0 || place.get_height() <= 0) continue;
        // Each pill clipped to its own place, as its widget's allocation clipped it.
        cairo_save(c);
        cairo_translate(c, place.get_x(), place.get_y());
        cairo_rectangle(c, 0, 0, place.get_width(), place.get_height());
        cairo_clip(c);
        paintPill(c, entries_[i].look, 0, std::max(0.0, (place.get_height() - sizes_[i].painted) / 2), &texts_[i]);
        cairo_restore(c);
    }
    return true;
}

bool LineItemPillStrip::tooltipAt(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip) const {
    const std::vector<Gdk::Rectangle> at = places();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Gdk::Rectangle& place = at[i];
        if (x < place.get_x() || y < place.get_y() || x >= place.get_x() + place.get_width() ||
            y >= place.get_y() + place.get_height()) {
            continue;
        }
        if (entries_[i].tooltip.empty()) return false;
        tooltip->set_text(entries_[i].tooltip);
        tooltip->set_tip_area(place);
        return true;
    }
    return false;
}

std::string LineItemPillStrip::accessibleName() const {
    std::string name;
    for (const Entry& entry : entries_) {
        if (entry.accessible.empty()) continue;
        if (!name.empty()) name += ", ";
        name += entry.accessible;
    }
    return name;
}

Glib::RefPtr<Atk::Object> LineItemPillStrip::get_accessible_vfunc() {
    Glib::RefPtr<Atk::Object> atk = Gtk::Widget::get_accessible_vfunc();
    // Made when something first asks (most strips are never read out).
    if (atk && !std::exchange(accessibleMade_, true)) {
        atk_object_set_name(atk->gobj(), accessibleName().c_str());
        atk_object_set_role(atk->gobj(), ATK_ROLE_DRAWING_AREA);
    }
    return atk;
}

}  // namespace quillory

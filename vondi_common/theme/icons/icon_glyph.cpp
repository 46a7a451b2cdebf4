#include "vondi_common/theme/icons/icon_glyph.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vondi_common/logging/app_logging_service.h"

namespace vondi {

namespace {

// Once per icon for the whole run, however many widgets draw it.
void warnMissingGlyphOnce(const IconGlyph& icon) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.insert(std::string(icon.family) + '\n' + icon.label).second) return;
    }
    logWarning(std::string("[") + icon.logTag + "] No glyph for icon \"" + icon.label + "\"; drawing a square",
               Json{{"icon", icon.label}, {"family", icon.family}});
}

std::string utf8Of(char32_t codepoint) {
    char buffer[8];
    const int length = g_unichar_to_utf8(static_cast<gunichar>(codepoint), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

void drawFallbackSquare(cairo_t* cr, double x, double y, int size) {
    const double line = std::max(1.0, size / 12.0);
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, x + line / 2, y + line / 2, size - line, size - line);
    cairo_stroke(cr);
}

gboolean drawIcon(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* icon = static_cast<const IconGlyph*>(data);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA color;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
    gdk_cairo_set_source_rgba(cr, &color);
    paintIconGlyph(widget, cr, *icon, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return FALSE;
}

// One shaped glyph for every widget whose pango context shapes it alike: shaping is most of an
// icon's paint, and a list builds the same few icons in every new row. A glyph is shaped on a
// context of its own that copies what the widget's context shapes and renders with (GTK keeps those
// up to date on style, screen, font option and font map changes), so a widget whose settings differ
// finds another entry.
struct ShapedGlyph {
    PangoFontMap* fontMap = nullptr;
    // The fields the icon's own font leaves unset (weight, style) come from here.
    PangoFontDescription* font = nullptr;
    double resolution;
    cairo_font_options_t* options = nullptr;
    PangoDirection baseDir;
    PangoGravity gravity;
    PangoGravityHint gravityHint;
    PangoLanguage* language;
    bool roundPositions;
    bool hasMatrix;
    PangoMatrix matrix;
    std::string family;
    char32_t codepoint;
    int size;
    PangoLayout* layout = nullptr;

    ShapedGlyph() = default;
    ShapedGlyph(const ShapedGlyph&) = delete;
    ShapedGlyph& operator=(const ShapedGlyph&) = delete;
    ~ShapedGlyph() {
        if (layout) g_object_unref(layout);
        if (options) cairo_font_options_destroy(options);
        if (font) pango_font_description_free(font);
        if (fontMap) g_object_unref(fontMap);
    }
};

bool sameMatrix(const PangoMatrix* a, bool hasMatrix, const PangoMatrix& b) {
    if (!a || !hasMatrix) return !a && !hasMatrix;
    return a->xx == b.xx && a->xy == b.xy && a->yx == b.yx && a->yy == b.yy && a->x0 == b.x0 && a->y0 == b.y0;
}

bool sameFont(const PangoFontDescription* a, const PangoFontDescription* b) {
    return a && b ? pango_font_description_equal(a, b) != FALSE : !a && !b;
}

bool sameOptions(const cairo_font_options_t* a, const cairo_font_options_t* b) {
    return a && b ? cairo_font_options_equal(a, b) != 0 : !a && !b;
}

bool shapesAlike(const ShapedGlyph& shaped, PangoContext* context, const IconGlyph& icon, char32_t codepoint) {
    return shaped.codepoint == codepoint && shaped.size == icon.size && shaped.family == icon.family &&
           shaped.fontMap == pango_context_get_font_map(context) &&
           sameFont(shaped.font, pango_context_get_font_description(context)) &&
           shaped.resolution == pango_cairo_context_get_resolution(context) &&
           sameOptions(shaped.options, pango_cairo_context_get_font_options(context)) &&
           shaped.baseDir == pango_context_get_base_dir(context) &&
           shaped.gravity == pango_context_get_base_gravity(context) &&
           shaped.gravityHint == pango_context_get_gravity_hint(context) &&
           shaped.language == pango_context_get_language(context) &&
           shaped.roundPositions == (pango_context_get_round_glyph_positions(context) != FALSE) &&
           sameMatrix(pango_context_get_matrix(context), shaped.hasMatrix, shaped.matrix);
}

std::unique_ptr<ShapedGlyph> shape(PangoContext* widgetContext, const IconGlyph& icon, char32_t codepoint) {
    auto shaped = std::make_unique<ShapedGlyph>();
    shaped->fontMap = PANGO_FONT_MAP(g_object_ref(pango_context_get_font_map(widgetContext)));
    shaped->font = pango_font_description_copy(pango_context_get_font_description(widgetContext));
    shaped->resolution = pango_cairo_context_get_resolution(widgetContext);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(widgetContext);
    shaped->options = options ? cairo_font_options_copy(options) : nullptr;
    shaped->baseDir = pango_context_get_base_dir(widgetContext);
    shaped->gravity = pango_context_get_base_gravity(widgetContext);
    shaped->gravityHint = pango_context_get_gravity_hint(widgetContext);
    shaped->language = pango_context_get_language(widgetContext);
    shaped->roundPositions = pango_context_get_round_glyph_positions(widgetContext) != FALSE;
    const PangoMatrix* matrix = pango_context_get_matrix(widgetContext);
    shaped->hasMatrix = matrix != nullptr;
    if (matrix) shaped->matrix = *matrix;
    shaped->family = icon.family;
    shaped->codepoint = codepoint;
    shaped->size = icon.size;

    PangoContext* context = pango_font_map_create_context(shaped->fontMap);
    pango_context_set_font_description(context, shaped->font);
    pango_cairo_context_set_resolution(context, shaped->resolution);
    pango_cairo_context_set_font_options(context, shaped->options);
    pango_context_set_base_dir(context, shaped->baseDir);
    pango_context_set_base_gravity(context, shaped->gravity);
    pango_context_set_gravity_hint(context, shaped->gravityHint);
    pango_context_set_language(context, shaped->language);
    pango_context_set_round_glyph_positions(context, shaped->roundPositions);
    pango_context_set_matrix(context, matrix);
    shaped->layout = pango_layout_new(context);
    g_object_unref(context);
    pango_layout_set_text(shaped->layout, utf8Of(codepoint).c_str(), -1);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, icon.family);
    pango_font_description_set_absolute_size(font, icon.size * PANGO_SCALE);
    pango_layout_set_font_description(shaped->layout, font);
    pango_font_description_free(font);
    // No other font may stand in: a glyph the icon font lacks must count as unknown.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
    pango_layout_set_attributes(shaped->layout, attributes);
    pango_attr_list_unref(attributes);
    return shaped;
}

// Painting happens on the main thread only. Settings that change during a run leave their entries
// behind, so the oldest go past a bound no run of distinct icons reaches.
PangoLayout* shapedLayout(GtkWidget* widget, const IconGlyph& icon, char32_t codepoint) {
    static std::vector<std::unique_ptr<ShapedGlyph>> shapedGlyphs;
    constexpr std::size_t kMostShaped = 256;
    PangoContext* context = gtk_widget_get_pango_context(widget);
    for (const auto& shaped : shapedGlyphs) {
        if (shapesAlike(*shaped, context, icon, codepoint)) return shaped->layout;
    }
    if (shapedGlyphs.size() >= kMostShaped) shapedGlyphs.erase(shapedGlyphs.begin());
    shapedGlyphs.push_back(shape(context, icon, codepoint));
    return shapedGlyphs.back()->layout;
}

}  // namespace

void paintIconGlyph(GtkWidget* widget, cairo_t* cr, const IconGlyph& icon, int width, int height) {
    const double left = (width - icon.size) / 2.0;
    const double top = (height - icon.size) / 2.0;

    if (icon.codepoint) {
        PangoLayout* layout = shapedLayout(widget, icon, *icon.codepoint);
        if (pango_layout_get_unknown_glyphs_count(layout) == 0) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            cairo_move_to(cr, (width - logical.width) / 2.0 - logical.x, (height - logical.height) / 2.0 - logical.y);
            pango_cairo_show_layout(cr, layout);
            return;
        }
    }
    warnMissingGlyphOnce(icon);
    drawFallbackSquare(cr, left, top, icon.size);
}

GtkWidget* makeIconGlyph(IconGlyph glyph) {
    auto* icon = new IconGlyph(std::move(glyph));
    GtkWidget* area = gtk_drawing_area_new();
    // Drawn on its parent's window: a window of its own could lie above a
    // button's input window and take the presses meant for the button.
    gtk_widget_set_has_window(area, FALSE);
    gtk_widget_set_size_request(area, icon->size, icon->size);
    gtk_style_context_add_class(gtk_widget_get_style_context(area), icon->styleClass);
    g_signal_connect_data(area, "draw", G_CALLBACK(drawIcon), icon,
                          [](gpointer data, GClosure*) { delete static_cast<IconGlyph*>(data); }, GConnectFlags(0));
    if (!icon->codepoint) warnMissingGlyphOnce(*icon);
    return area;
}

}  // namespace vondi

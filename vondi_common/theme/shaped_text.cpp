/*
 * Hands out Pango layouts from one process-wide list, so a repeated request costs comparisons
 * instead of a shaping run. sharedShapedText walks the list with shapesAlike, which holds the
 * request and the widget context's current settings against the key in an entry. On a miss, shape
 * copies those settings into a new Shaped and lays the text out on a separate PangoContext built
 * from them. Key and layout share that entry's lifetime, and the returned pointer is borrowed from
 * it. The list has no lock, which is why calls must stay on one thread.
 */
#include "vondi_common/theme/shaped_text.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

namespace vondi {

namespace {

// A text is shaped on a context of its own that copies what the widget's context shapes and
// renders with (GTK keeps those up to date on style, screen, font option and font map changes),
// so a widget whose settings differ finds another entry.
struct Shaped {
    // The entry holds a reference, so the address cannot be reused by a new font map while
    // shapesAlike compares by pointer.
    PangoFontMap* fontMap = nullptr;
    PangoFontDescription* contextFont = nullptr;
    double resolution = 0;
    cairo_font_options_t* options = nullptr;
    PangoDirection baseDir = PANGO_DIRECTION_LTR;
    PangoGravity gravity = PANGO_GRAVITY_SOUTH;
    PangoGravityHint gravityHint = PANGO_GRAVITY_HINT_NATURAL;
    // Pango interns languages and never frees them, so a plain pointer is enough to keep and to
    // compare.
    PangoLanguage* language = nullptr;
    bool roundPositions = true;
    bool hasMatrix = false;
    // Means something only while hasMatrix is true; a context without a matrix leaves this zeroed.
    PangoMatrix matrix{};
    std::string text;
    PangoFontDescription* font = nullptr;
    PangoAttrList* attributes = nullptr;
    PangoLayout* layout = nullptr;

    Shaped() = default;
    Shaped(const Shaped&) = delete;
    Shaped& operator=(const Shaped&) = delete;
    // Drops only the entry's own references and copies. A layout that somebody else has referenced
    // survives, and keeps its context alive with it.
    ~Shaped() {
        if (layout) g_object_unref(layout);
        if (attributes) pango_attr_list_unref(attributes);
        if (font) pango_font_description_free(font);
        if (options) cairo_font_options_destroy(options);
        if (contextFont) pango_font_description_free(contextFont);
        if (fontMap) g_object_unref(fontMap);
    }
};

// No matrix on either side is a match, and a matrix on one side only is not, so an explicit
// identity matrix differs from none.
bool sameMatrix(const PangoMatrix* a, bool hasMatrix, const PangoMatrix& b) {
    if (!a || !hasMatrix) return !a && !hasMatrix;
    return a->xx == b.xx && a->xy == b.xy && a->yx == b.yx && a->yy == b.yy && a->x0 == b.x0 && a->y0 == b.y0;
}

// Null matches only null: a request without a font finds no entry made with a font named
// explicitly, even if both would look the same.
bool sameFont(const PangoFontDescription* a, const PangoFontDescription* b) {
    return a && b ? pango_font_description_equal(a, b) != FALSE : !a && !b;
}

bool sameOptions(const cairo_font_options_t* a, const cairo_font_options_t* b) {
    return a && b ? cairo_font_options_equal(a, b) != 0 : !a && !b;
}

bool sameAttributes(PangoAttrList* a, PangoAttrList* b) {
    return a && b ? pango_attr_list_equal(a, b) != FALSE : !a && !b;
}

// Text comes first because it rules out most entries cheaply, before the attribute and option
// comparisons. Whatever is compared here must also be stored by shape; a setting missing from
// either place would let a widget get a layout shaped for other settings, or never find its entry
// again.
bool shapesAlike(const Shaped& shaped, PangoContext* context, std::string_view text, const PangoFontDescription* font,
                 PangoAttrList* attributes) {
    return shaped.text == text && sameFont(shaped.font, font) && sameAttributes(shaped.attributes, attributes) &&
           shaped.fontMap == pango_context_get_font_map(context) &&
           sameFont(shaped.contextFont, pango_context_get_font_description(context)) &&
           shaped.resolution == pango_cairo_context_get_resolution(context) &&
           sameOptions(shaped.options, pango_cairo_context_get_font_options(context)) &&
           shaped.baseDir == pango_context_get_base_dir(context) &&
           shaped.gravity == pango_context_get_base_gravity(context) &&
           shaped.gravityHint == pango_context_get_gravity_hint(context) &&
           shaped.language == pango_context_get_language(context) &&
           shaped.roundPositions == (pango_context_get_round_glyph_positions(context) != FALSE) &&
           sameMatrix(pango_context_get_matrix(context), shaped.hasMatrix, shaped.matrix);
}

// The widget's context must have a font map, since the new context is created from it.
std::unique_ptr<Shaped> shape(PangoContext* widgetContext, std::string_view text, const PangoFontDescription* font,
                              PangoAttrList* attributes) {
    auto shaped = std::make_unique<Shaped>();
    shaped->fontMap = PANGO_FONT_MAP(g_object_ref(pango_context_get_font_map(widgetContext)));
    shaped->contextFont = pango_font_description_copy(pango_context_get_font_description(widgetContext));
    shaped->resolution = pango_cairo_context_get_resolution(widgetContext);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(widgetContext);
    // Null means the context has no options of its own; kept as null, it matches only another
    // context without any.
    shaped->options = options ? cairo_font_options_copy(options) : nullptr;
    shaped->baseDir = pango_context_get_base_dir(widgetContext);
    shaped->gravity = pango_context_get_base_gravity(widgetContext);
    shaped->gravityHint = pango_context_get_gravity_hint(widgetContext);
    shaped->language = pango_context_get_language(widgetContext);
    shaped->roundPositions = pango_context_get_round_glyph_positions(widgetContext) != FALSE;
    const PangoMatrix* matrix = pango_context_get_matrix(widgetContext);
    shaped->hasMatrix = matrix != nullptr;
    if (matrix) shaped->matrix = *matrix;
    // The view may point at memory that goes away after the call, so the key owns its text.
    shaped->text = std::string(text);
    shaped->font = font ? pango_font_description_copy(font) : nullptr;
    shaped->attributes = attributes ? pango_attr_list_copy(attributes) : nullptr;

    PangoContext* context = pango_font_map_create_context(shaped->fontMap);
    pango_context_set_font_description(context, shaped->contextFont);
    pango_cairo_context_set_resolution(context, shaped->resolution);
    pango_cairo_context_set_font_options(context, shaped->options);
    pango_context_set_base_dir(context, shaped->baseDir);
    pango_context_set_base_gravity(context, shaped->gravity);
    pango_context_set_gravity_hint(context, shaped->gravityHint);
    pango_context_set_language(context, shaped->language);
    pango_context_set_round_glyph_positions(context, shaped->roundPositions);
    pango_context_set_matrix(context, matrix);
    shaped->layout = pango_layout_new(context);
    // The layout took its own reference to the context, which now lives exactly as long as the
    // layout needs it.
    g_object_unref(context);
    // The length is in bytes, not characters: "é" in UTF-8 passes 2.
    pango_layout_set_text(shaped->layout, shaped->text.data(), int(shaped->text.size()));
    // Without a font of its own the layout falls back to the context's description, copied above.
    if (font) pango_layout_set_font_description(shaped->layout, font);
    if (attributes) pango_layout_set_attributes(shaped->layout, attributes);
    return shaped;
}

}  // namespace

// Settings that change during a run leave their entries behind, so the oldest go past a bound no
// run of distinct texts reaches; a layout a widget still holds lives on through its reference.
PangoLayout* sharedShapedText(GtkWidget* widget, std::string_view text, const PangoFontDescription* font,
                              PangoAttrList* attributes) {
    // Created on the first call and never deleted, so static destruction at exit releases no
    // layouts.
    static auto* kept = new std::vector<std::unique_ptr<Shaped>>();
    constexpr std::size_t kMostShaped = 256;
    PangoContext* context = gtk_widget_get_pango_context(widget);
    for (const auto& shaped : *kept) {
        if (shapesAlike(*shaped, context, text, font, attributes)) return shaped->layout;
    }
    // Entries stand in order of creation and a hit does not move one, so the oldest goes even if
    // it was used a moment ago. With 256 kept, the next new text drops the first and is appended,
    // leaving 256. Erasing shifts only the owning pointers, so the other layouts stay where they
    // are.
    if (kept->size() >= kMostShaped) kept->erase(kept->begin());
    kept->push_back(shape(context, text, font, attributes));
    return kept->back()->layout;
}

}  // namespace vondi

/*
 * Loads the sign-in page's fonts into a separate Pango font map on a worker thread, so that the
 * main thread can later draw from a map already filled. startSignInFontWarmup creates the shared
 * Warmup, measureOnSignInFontWorker may hand it one label's texts to measure, and adoptSignInFonts
 * stops and joins the worker and makes its map the default. Sizes the worker finished then wait
 * for takeSignInFontWorkerSizes, which gives them out only if the page's layout matches the one
 * measured. The order matters: a measure can be asked for only between the start and the
 * hand-over, and sizes can be taken only after it.
 */
#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include "engine/async/thread_priority.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace vondi {

namespace {

// The page's fonts, most needed first; the theme's family list with its generic end.
// A font missing here is loaded when first drawn, as without the worker.
constexpr const char* kFamilies = "SF Pro Text,-apple-system,BlinkMacSystemFont,Helvetica Neue,sans-serif";
// Pango keeps sizes in 1024ths, so the last entry is exact: 33.599609375 * 1024 = 34406 units.
// Another size would warm a different font.
constexpr const char* kStyles[] = {
    "Bold 24px", "16px", "14px", "Medium 14px", "12px", "Semi-Bold 16px", "Bold 33.599609375px",
};
// These strings name their own family, so they go to describe() with null families.
constexpr const char* kIconFonts[] = {"Material Icons 20px", "Material Icons Medium 20px"};
constexpr const char* kSample =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?'\"()-\u2013\u2014\u2026@&/%+*#_";

// Counted in characters, not bytes: the 85 characters of kSample make eight pieces, the last of a
// single character.
constexpr int kPieceLength = 12;

// A label's layout settings, copied on the main thread for the worker's measure.
struct MeasureJob {
    PangoFontDescription* font = nullptr;
    // Not freed below: Pango interns its languages and they live as long as the process.
    PangoLanguage* language = nullptr;
    PangoDirection baseDir = PANGO_DIRECTION_LTR;
    PangoGravity gravity = PANGO_GRAVITY_SOUTH;
    PangoGravityHint gravityHint = PANGO_GRAVITY_HINT_NATURAL;
    gboolean roundGlyphs = TRUE;
    double resolution = 96.0;
    cairo_font_options_t* options = nullptr;
    PangoAttrList* attributes = nullptr;
    // The label's own attributes as text, empty if it has none; it becomes the tail of the font
    // key.
    std::string labelAttributes;
    PangoWrapMode wrap = PANGO_WRAP_WORD;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    gboolean justify = FALSE;
    std::vector<std::string> texts;
    int maxWidthChars = 0;
    // Filled by the worker; the map held so that no other map can take its address.
    PangoFontMap* map = nullptr;
    // Null until the worker has measured; holds fewer entries than texts if the hand-over cut the
    // measure short.
    std::unique_ptr<WrappedTextSizes> sizes;
    // Key and settings are read from the worker's own layout, then compared with the page's layout
    // before the sizes are given out.
    std::string key;
    std::string settings;

    // The layouts in sizes are released after this body, as members are. Each holds its context,
    // and through it the map, so dropping the map here first does no harm.
    ~MeasureJob() {
        if (font) pango_font_description_free(font);
        if (options) cairo_font_options_destroy(options);
        if (attributes) pango_attr_list_unref(attributes);
        if (map) g_object_unref(map);
    }
};

// State shared by the main thread and the worker. The fields the worker reads without the lock are
// set before the thread starts, and adoptSignInFonts frees everything after the join.
struct Warmup {
    PangoFontMap* map = nullptr;
    cairo_font_options_t* options = nullptr;
    double resolution = 96.0;
    gboolean roundGlyphs = TRUE;
    // Atomic because the worker polls it between pieces without taking the lock.
    std::atomic<bool> stop{false};
    GThread* thread = nullptr;
    GMutex lock;
    GCond wake;
    std::unique_ptr<MeasureJob> job;  // under lock until taken
    // The job stays in place once taken, since the worker still writes to it; this flag keeps it
    // from being measured twice.
    bool jobTaken = false;
    // Set only when every text was measured, so the main thread can poll it without the lock.
    std::atomic<bool> measured{false};
};

// Non-null from the start of the warm-up to the hand-over. Like the two variables below it has no
// lock, so the functions that use them must all be called from one thread.
Warmup* pending = nullptr;
// Never reset, so the warm-up runs at most once in a process.
bool started = false;
// The measured job, kept from the hand-over until a matching layout takes its sizes.
std::unique_ptr<MeasureJob> finished;

// Filter callback: TRUE moves an attribute out of the list. Any type not named here stays and so
// counts as one that may change sizes.
gboolean colourOnly(PangoAttribute* attribute, gpointer) {
    switch (attribute->klass->type) {
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND:
    case PANGO_ATTR_FOREGROUND_ALPHA:
    case PANGO_ATTR_BACKGROUND_ALPHA:
    case PANGO_ATTR_UNDERLINE_COLOR:
    case PANGO_ATTR_STRIKETHROUGH_COLOR:
        return TRUE;
    default:
        return FALSE;
    }
}

// Everything but the text, its colours and its width that a layout's sizes depend on.
std::string layoutSettings(PangoLayout* layout) {
    PangoContext* context = pango_layout_get_context(layout);
    // No label attributes are passed here, because the layout's full attribute list is added
    // further down.
    std::string out = wrappedTextFontKey(context, "");
    out += fmt::format("|{}|{}|{}|{}|{}", pango_language_to_string(pango_context_get_language(context)),
                       static_cast<int>(pango_context_get_base_dir(context)),
                       static_cast<int>(pango_context_get_base_gravity(context)),
                       static_cast<int>(pango_context_get_gravity_hint(context)),
                       pango_context_get_round_glyph_positions(context) ? 1 : 0);
    // Only the presence of a matrix is noted. The worker's context has none, so a page layout with
    // any matrix is refused.
    out += pango_context_get_matrix(context) ? "|matrix" : "|";
    if (const PangoFontDescription* own = pango_layout_get_font_description(layout)) {
        char* text = pango_font_description_to_string(own);
        out += std::string("|") + text;
        g_free(text);
    }
    // The worker leaves ellipsizing, indent, spacing, height and tabs at their defaults, so a
    // layout that sets one of them gets a different string and is measured afresh.
    out += fmt::format("|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", static_cast<int>(pango_layout_get_wrap(layout)),
                       static_cast<int>(pango_layout_get_alignment(layout)), pango_layout_get_justify(layout) ? 1 : 0,
                       static_cast<int>(pango_layout_get_ellipsize(layout)),
                       pango_layout_get_single_paragraph_mode(layout) ? 1 : 0,
                       pango_layout_get_auto_dir(layout) ? 1 : 0, pango_layout_get_indent(layout),
                       pango_layout_get_spacing(layout), pango_layout_get_line_spacing(layout),
                       pango_layout_get_height(layout), pango_layout_get_tabs(layout) ? 1 : 0);
    if (PangoAttrList* attributes = pango_layout_get_attributes(layout)) {
        // The filter removes what it matches from the list it is given, so it works on a copy;
        // otherwise the label would lose its colours.
        PangoAttrList* sized = pango_attr_list_copy(attributes);
        if (PangoAttrList* colours = pango_attr_list_filter(sized, colourOnly, nullptr)) pango_attr_list_unref(colours);
        char* text = pango_attr_list_to_string(sized);
        out += std::string("|") + text;
        g_free(text);
        pango_attr_list_unref(sized);
    }
    return out;
}

// Runs on the worker without the lock. The main thread reads the job's results only after joining,
// and learns of completion earlier only through the atomic flag.
void measure(Warmup* w, MeasureJob& job) {
    PangoContext* context = pango_font_map_create_context(w->map);
    pango_context_set_font_description(context, job.font);
    pango_context_set_language(context, job.language);
    pango_context_set_base_dir(context, job.baseDir);
    pango_context_set_base_gravity(context, job.gravity);
    pango_context_set_gravity_hint(context, job.gravityHint);
    pango_context_set_round_glyph_positions(context, job.roundGlyphs);
    pango_cairo_context_set_resolution(context, job.resolution);
    pango_cairo_context_set_font_options(context, job.options);
    PangoLayout* like = pango_layout_new(context);
    if (job.attributes) pango_layout_set_attributes(like, job.attributes);
    pango_layout_set_wrap(like, job.wrap);
    pango_layout_set_alignment(like, job.alignment);
    pango_layout_set_justify(like, job.justify);
    job.sizes = measureWrappedTexts(like, job.texts, job.maxWidthChars, [w] { return w->stop.load(); });
    job.key = wrappedTextFontKey(context, job.labelAttributes);
    job.settings = layoutSettings(like);
    job.map = PANGO_FONT_MAP(g_object_ref(w->map));
    // A stopped measure returns fewer texts than were asked for and must not count as done.
    if (job.sizes->texts.size() == job.texts.size()) w->measured.store(true);
    g_object_unref(like);
    g_object_unref(context);
}

// Runs the page's measure when asked for, before any more warming: the page needs it first.
void measureIfAsked(Warmup* w) {
    g_mutex_lock(&w->lock);
    MeasureJob* job = w->job && !w->jobTaken ? w->job.get() : nullptr;
    if (job) w->jobTaken = true;
    // Released before measuring: adoptSignInFonts sets stop under this lock, and could not cut a
    // long measure short if the worker held it throughout.
    g_mutex_unlock(&w->lock);
    if (job) measure(w, *job);
}

// Builds a string such as "Helvetica Neue,sans-serif Bold 24px", or takes the style as it is when
// families is null. The caller frees the description.
PangoFontDescription* describe(const char* families, const char* style) {
    gchar* text = families ? g_strdup_printf("%s %s", families, style) : g_strdup(style);
    PangoFontDescription* desc = pango_font_description_from_string(text);
    g_free(text);
    return desc;
}

gpointer warm(gpointer data) {
    auto* w = static_cast<Warmup*>(data);
    // Behind the main thread's own start, which must not wait for it; not idle-only, which
    // on a busy machine could stall it while it holds fontconfig's lock the page then wants.
    engine::putThreadBehindUi(10);
    PangoContext* context = pango_font_map_create_context(w->map);
    pango_cairo_context_set_font_options(context, w->options);
    pango_cairo_context_set_resolution(context, w->resolution);
    pango_context_set_round_glyph_positions(context, w->roundGlyphs);
    PangoLayout* layout = pango_layout_new(context);
    // Never shown: the third pass needs a surface to draw on, since only drawing makes the glyph
    // images.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2048, 64);
    cairo_t* cr = cairo_create(surface);
    // Three passes, each worth more than the next: the fonts' matches and metrics,
    // the glyphs' shapes and sizes, then the glyphs' images.
    for (int pass = 0; pass < 3 && !w->stop.load(); ++pass) {
        auto each = [&](const char* families, const char* style) {
            measureIfAsked(w);
            if (w->stop.load()) return;
            PangoFontDescription* desc = describe(families, style);
            if (pass == 0) {
                // Asking for metrics makes Pango match and load the font; the numbers themselves
                // are not used.
                pango_font_metrics_unref(pango_context_get_metrics(context, desc, pango_context_get_language(context)));
            } else {
                pango_layout_set_font_description(layout, desc);
                // A few characters at a time: the hand-over waits for the piece under way.
                for (const char* piece = kSample; *piece != '\0' && !w->stop.load();) {
                    const char* end = piece;
                    // Steps by whole UTF-8 characters, as the dashes and the ellipsis take three
                    // bytes each and a cut inside one would be invalid text.
                    for (int n = 0; n < kPieceLength && *end != '\0'; ++n) end = g_utf8_next_char(end);
                    measureIfAsked(w);
                    pango_layout_set_text(layout, piece, static_cast<int>(end - piece));
                    if (pass == 1) {
                        pango_layout_get_extents(layout, nullptr, nullptr);
                    } else {
                        // Pieces are drawn over one another at the origin; what counts is the
                        // glyph cache they fill.
                        cairo_move_to(cr, 0, 0);
                        pango_cairo_show_layout(cr, layout);
                    }
                    piece = end;
                }
            }
            pango_font_description_free(desc);
        };
        // Each pass covers all nine fonts before the next begins, so an early stop leaves every
        // font a little warmed rather than one completely.
        for (const char* style : kStyles) each(kFamilies, style);
        for (const char* icon : kIconFonts) each(nullptr, icon);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    g_object_unref(context);
    // Warmed: a measure may still be asked for until the hand-over.
    g_mutex_lock(&w->lock);
    while (!w->stop.load() && !(w->job && !w->jobTaken)) g_cond_wait(&w->wake, &w->lock);
    g_mutex_unlock(&w->lock);
    // If the wait ended with stop set and a job still untaken, the measure ends before its first
    // text, and adoptSignInFonts drops the empty result.
    measureIfAsked(w);
    return nullptr;
}

}  // namespace

// The first call uses up the one start even if it returns early, for a null widget or a font map
// that is not cairo's.
void startSignInFontWarmup(GtkWidget* widget) {
    if (std::exchange(started, true) || widget == nullptr) return;
    PangoContext* used = gtk_widget_get_pango_context(widget);
    if (used == nullptr || !PANGO_IS_CAIRO_FONT_MAP(pango_context_get_font_map(used))) return;
    auto* w = new Warmup;
    // A new map rather than the default one, so that the worker and the main thread do not work in
    // the same map at once.
    w->map = pango_cairo_font_map_new();
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(used);
    w->options = options ? cairo_font_options_copy(options) : cairo_font_options_create();
    w->resolution = pango_cairo_context_get_resolution(used);
    w->roundGlyphs = pango_context_get_round_glyph_positions(used);
    g_mutex_init(&w->lock);
    g_cond_init(&w->wake);
    w->thread = g_thread_new("sign-in-fonts", warm, w);
    pending = w;
}

// Blocks until the worker finishes the piece or text under way. With no warm-up pending it does
// nothing, so repeated calls are harmless.
void adoptSignInFonts() {
    Warmup* w = std::exchange(pending, nullptr);
    if (w == nullptr) return;
    g_mutex_lock(&w->lock);
    // Set under the lock so that it cannot fall between the worker's check and its wait; the
    // signal would then be lost and the join would never return.
    w->stop.store(true);
    g_cond_signal(&w->wake);
    g_mutex_unlock(&w->lock);
    g_thread_join(w->thread);
    // What the worker measured before it was stopped is kept: the page measures only the rest.
    if (w->job && w->job->sizes && !w->job->sizes->texts.empty()) finished = std::move(w->job);
    w->job.reset();
    g_mutex_clear(&w->lock);
    g_cond_clear(&w->wake);
    // Takes its own reference, so the one held here is dropped next. Pango keeps this default per
    // thread, so the call belongs on the thread that draws the page.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(w->map));
    g_object_unref(w->map);
    cairo_font_options_destroy(w->options);
    delete w;
}

// Text is copied as a plain pointer with no reference of its own, so each layout is released once,
// here.
WrappedTextSizes::~WrappedTextSizes() {
    for (Text& text : texts) g_object_unref(text.layout);
}

// Measures each text's smallest and widest wrapped size and keeps the largest over all texts. With
// begun it carries on by count: three sizes begun out of five texts resume at index 3, so the list
// must be the same one in the same order.
std::unique_ptr<WrappedTextSizes> measureWrappedTexts(PangoLayout* like, const std::vector<std::string>& texts,
                                                      int maxWidthChars, const std::function<bool()>& stopped,
                                                      std::unique_ptr<WrappedTextSizes> begun) {
    auto sizes = begun ? std::move(begun) : std::make_unique<WrappedTextSizes>();
    if (sizes->texts.size() >= texts.size()) return sizes;
    PangoContext* context = pango_layout_get_context(like);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context),
                                                          pango_context_get_language(context));
    // Despite the name this is in Pango units, 1024 to a pixel: 8 px is 8192, and 40 such
    // characters make a width of 327680.
    const int charPixels = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                    pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    for (std::size_t index = sizes->texts.size(); index < texts.size(); ++index) {
        if (stopped && stopped()) break;
        // True only for a fresh start; continued sizes keep the maxima they already have.
        const bool first = index == 0;
        PangoLayout* layout = pango_layout_copy(like);
        pango_layout_set_text(layout, texts[index].c_str(), -1);
        PangoRectangle widest;
        PangoRectangle smallest;
        // Width 0 breaks wherever the wrap mode allows, so the extents give the longest run that
        // cannot be broken.
        pango_layout_set_width(layout, 0);
        pango_layout_get_extents(layout, nullptr, &smallest);
        // A label wraps at its widest width of characters: a text narrower than that takes
        // one line there, as wide and as tall as unwrapped, so one layout gives either.
        const int laidOutWidth = std::max(smallest.width, charPixels * maxWidthChars);
        pango_layout_set_width(layout, laidOutWidth);
        pango_layout_get_extents(layout, nullptr, &widest);
        // Keeps the minimum width from exceeding the natural one, which GTK requires.
        if (widest.width < smallest.width) smallest = widest;
        // Kept for heights at other widths, its lines freed until then.
        PangoRectangle there = widest;
        // Rounds as pango_layout_get_pixel_size does, so the stored height equals what
        // wrappedTextHeight would get by laying out again.
        pango_extents_to_pixels(&there, nullptr);
        WrappedTextSizes::Text measured{layout,
                                        PANGO_PIXELS_CEIL(smallest.width),
                                        PANGO_PIXELS_CEIL(widest.width),
                                        PANGO_PIXELS_CEIL(widest.height),
                                        laidOutWidth,
                                        widest.width,
                                        there.height};
        // One unit less than the widest line forces a different wrap and gives a second range of
        // known heights. For a text laid out at 320 px with a widest line of 300 px, that layout
        // is at 300 px less 1/1024.
        if (widest.width > smallest.width) {
            PangoRectangle narrower;
            pango_layout_set_width(layout, widest.width - 1);
            pango_layout_get_extents(layout, nullptr, &narrower);
            measured.laidOutNarrower = widest.width - 1;
            measured.widestNarrower = narrower.width;
            pango_extents_to_pixels(&narrower, nullptr);
            measured.heightNarrower = narrower.height;
        }
        pango_layout_set_width(layout, -1);
        // Without a width a wrapping label asks for its height at its natural width.
        const int naturalWidth = PANGO_PIXELS_CEIL(widest.width);
        const int minHeight = PANGO_PIXELS_CEIL(widest.height);
        const int naturalHeight = minHeight;
        sizes->minWidth = first ? measured.minWidth : std::max(sizes->minWidth, measured.minWidth);
        sizes->naturalWidth = first ? naturalWidth : std::max(sizes->naturalWidth, naturalWidth);
        sizes->minHeight = first ? minHeight : std::max(sizes->minHeight, minHeight);
        sizes->naturalHeight = first ? naturalHeight : std::max(sizes->naturalHeight, naturalHeight);
        sizes->texts.push_back(measured);
    }
    return sizes;
}

// Lines break alike at any width from the widest line up to the width laid out. If a text laid out
// at 320 px has a widest line of 300 px, a wrapWidth of 310 px (317440 units) returns the stored
// height. Outside both ranges the kept layout is laid out again, so two threads must not share it.
int wrappedTextHeight(const WrappedTextSizes::Text& text, int wrapWidth) {
    if (wrapWidth >= text.widestThere && wrapWidth <= text.laidOutWidth) return text.heightThere;
    if (wrapWidth >= text.widestNarrower && wrapWidth <= text.laidOutNarrower) return text.heightNarrower;
    int height = 0;
    pango_layout_set_width(text.layout, wrapWidth);
    pango_layout_get_pixel_size(text.layout, nullptr, &height);
    pango_layout_set_width(text.layout, -1);
    return height;
}

// Identifies the font setup that sizes belong to. The serial changes when the map does, but two
// maps can share a serial, so takeSignInFontWorkerSizes compares the map as well.
std::string wrappedTextFontKey(PangoContext* context, const std::string& labelAttributes) {
    char* font = pango_font_description_to_string(pango_context_get_font_description(context));
    std::string key = fmt::format("{}|{}|{}", font, pango_font_map_get_serial(pango_context_get_font_map(context)),
                                  pango_cairo_context_get_resolution(context));
    g_free(font);
    if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(context)) {
        key += fmt::format("|{}", cairo_font_options_hash(options));
    }
    if (!labelAttributes.empty()) key += "|" + labelAttributes;
    return key;
}

// Does nothing before the start, after the hand-over, or once a job has been given. The job
// pointer is read without the lock because only this thread writes it.
void measureOnSignInFontWorker(GtkWidget* label, std::vector<std::string> texts, int maxWidthChars) {
    Warmup* w = pending;
    if (w == nullptr || !GTK_IS_LABEL(label) || w->job) return;
    auto job = std::make_unique<MeasureJob>();
    // A context made as the label's own would be, without making the label's own, which would
    // keep the font map it was made with past the hand-over.
    PangoContext* like = gtk_widget_create_pango_context(label);
    job->font = pango_font_description_copy(pango_context_get_font_description(like));
    job->language = pango_context_get_language(like);
    job->baseDir = pango_context_get_base_dir(like);
    job->gravity = pango_context_get_base_gravity(like);
    job->gravityHint = pango_context_get_gravity_hint(like);
    job->roundGlyphs = pango_context_get_round_glyph_positions(like);
    job->resolution = pango_cairo_context_get_resolution(like);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(like);
    job->options = options ? cairo_font_options_copy(options) : cairo_font_options_create();
    g_object_unref(like);
    // The label's layout carries its style's font features (none in the theme: any other style
    // attribute, such as letter spacing, fails the check after the hand-over), then its own
    // attributes (its markup adds only colours); it wraps at its wrap mode and aligns as it justifies.
    GtkLabel* gtkLabel = GTK_LABEL(label);
    job->attributes = pango_attr_list_new();
    pango_attr_list_insert(job->attributes, pango_attr_font_features_new(""));
    if (PangoAttrList* attributes = gtk_label_get_attributes(gtkLabel)) {
        GSList* own = pango_attr_list_get_attributes(attributes);
        for (GSList* each = own; each != nullptr; each = each->next) {
            // The list hands over copies and this call takes ownership of each, so only the list's
            // cells are freed afterwards. Changing rather than inserting replaces an overlapping
            // attribute of the same type.
            pango_attr_list_change(job->attributes, static_cast<PangoAttribute*>(each->data));
        }
        g_slist_free(own);
        char* text = pango_attr_list_to_string(attributes);
        job->labelAttributes = text;
        g_free(text);
    }
    job->wrap = gtk_label_get_line_wrap_mode(gtkLabel);
    const bool rtl = gtk_widget_get_direction(label) == GTK_TEXT_DIR_RTL;
    // Alignment is part of layoutSettings, so it has to equal that of the label's layout or the
    // sizes are refused: left-justified text in a right-to-left label is aligned right.
    switch (gtk_label_get_justify(gtkLabel)) {
    case GTK_JUSTIFY_LEFT:
        job->alignment = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
        break;
    case GTK_JUSTIFY_RIGHT:
        job->alignment = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
        break;
    case GTK_JUSTIFY_CENTER:
        job->alignment = PANGO_ALIGN_CENTER;
        break;
    case GTK_JUSTIFY_FILL:
        job->alignment = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
        job->justify = TRUE;
        break;
    }
    job->texts = std::move(texts);
    job->maxWidthChars = maxWidthChars;
    // The job is complete before it is published. The signal matters only if warming is over and
    // the worker waits; otherwise it finds the job at its next piece.
    g_mutex_lock(&w->lock);
    w->job = std::move(job);
    g_cond_signal(&w->wake);
    g_mutex_unlock(&w->lock);
}

// False again after the hand-over, because pending is then null.
bool signInFontWorkerMeasured() { return pending != nullptr && pending->measured.load(); }

// Returns the sizes once, or null, leaving them in place, when anything differs. They may cover
// only the first texts; measureWrappedTexts can finish them if given them as begun.
std::unique_ptr<WrappedTextSizes> takeSignInFontWorkerSizes(PangoLayout* layout, const std::string& key,
                                                           const std::vector<std::string>& texts, int maxWidthChars) {
    if (!finished || layout == nullptr) return nullptr;
    // Laid out in another font map, font, resolution or wrap than the worker's: measured here.
    const MeasureJob& job = *finished;
    if (pango_context_get_font_map(pango_layout_get_context(layout)) != job.map || key != job.key ||
        texts != job.texts || maxWidthChars != job.maxWidthChars || layoutSettings(layout) != job.settings) {
        return nullptr;
    }
    // The job and its map reference go at the end of this statement, while the moved layouts keep
    // the map alive through their contexts.
    return std::move(std::exchange(finished, nullptr)->sizes);
}

void adoptSignInFontsBeforeNextFrame(GtkWidget* widget) {
    // The id of the connected handler, 0 when there is none, so repeated calls before the frame
    // connect just one.
    static gulong waiting = 0;
    if (pending == nullptr || waiting != 0) return;
    GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // Without a realized toplevel there is no frame to wait for, and the hand-over happens at
    // once.
    GdkFrameClock* clock = toplevel && gtk_widget_get_realized(toplevel) ? gtk_widget_get_frame_clock(toplevel) : nullptr;
    if (clock == nullptr) {
        adoptSignInFonts();
        return;
    }
    // Before the frame's layout, the first to measure the page's text.
    waiting = g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock* painting, gpointer) {
                                   // Disconnects itself first, so it runs for one frame. If the
                                   // fonts were adopted in the meantime, the call below finds
                                   // nothing pending.
                                   g_signal_handler_disconnect(painting, std::exchange(waiting, 0));
                                   adoptSignInFonts();
                               }),
                               nullptr);
}

}  // namespace vondi

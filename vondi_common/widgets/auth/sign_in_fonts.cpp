#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace vondi {

namespace {

// The page's fonts, most needed first; the theme's family list with its generic end.
// A font missing here is loaded when first drawn, as without the worker.
constexpr const char* kFamilies = "SF Pro Text,-apple-system,BlinkMacSystemFont,Helvetica Neue,sans-serif";
constexpr const char* kStyles[] = {
    "Bold 24px", "16px", "14px", "Medium 14px", "12px", "Semi-Bold 16px", "Bold 33.599609375px",
};
constexpr const char* kIconFonts[] = {"Material Icons 20px", "Material Icons Medium 20px"};
constexpr const char* kSample =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?'\"()-\u2013\u2014\u2026@&/%+*#_";

constexpr int kPieceLength = 12;

struct Warmup {
    PangoFontMap* map = nullptr;
    cairo_font_options_t* options = nullptr;
    double resolution = 96.0;
    gboolean roundGlyphs = TRUE;
    std::atomic<bool> stop{false};
    GThread* thread = nullptr;
};

Warmup* pending = nullptr;
bool started = false;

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
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    PangoContext* context = pango_font_map_create_context(w->map);
    pango_cairo_context_set_font_options(context, w->options);
    pango_cairo_context_set_resolution(context, w->resolution);
    pango_context_set_round_glyph_positions(context, w->roundGlyphs);
    PangoLayout* layout = pango_layout_new(context);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2048, 64);
    cairo_t* cr = cairo_create(surface);
    // Three passes, each worth more than the next: the fonts' matches and metrics,
    // the glyphs' shapes and sizes, then the glyphs' images.
    for (int pass = 0; pass < 3 && !w->stop.load(); ++pass) {
        auto each = [&](const char* families, const char* style) {
            if (w->stop.load()) return;
            PangoFontDescription* desc = describe(families, style);
            if (pass == 0) {
                pango_font_metrics_unref(pango_context_get_metrics(context, desc, pango_context_get_language(context)));
            } else {
                pango_layout_set_font_description(layout, desc);
                // A few characters at a time: the hand-over waits for the piece under way.
                for (const char* piece = kSample; *piece != '\0' && !w->stop.load();) {
                    const char* end = piece;
                    for (int n = 0; n < kPieceLength && *end != '\0'; ++n) end = g_utf8_next_char(end);
                    pango_layout_set_text(layout, piece, static_cast<int>(end - piece));
                    if (pass == 1) {
                        pango_layout_get_extents(layout, nullptr, nullptr);
                    } else {
                        cairo_move_to(cr, 0, 0);
                        pango_cairo_show_layout(cr, layout);
                    }
                    piece = end;
                }
            }
            pango_font_description_free(desc);
        };
        for (const char* style : kStyles) each(kFamilies, style);
        for (const char* icon : kIconFonts) each(nullptr, icon);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    g_object_unref(context);
    return nullptr;
}

}  // namespace

void startSignInFontWarmup(GtkWidget* widget) {
    if (std::exchange(started, true) || widget == nullptr) return;
    PangoContext* used = gtk_widget_get_pango_context(widget);
    if (used == nullptr || !PANGO_IS_CAIRO_FONT_MAP(pango_context_get_font_map(used))) return;
    auto* w = new Warmup;
    w->map = pango_cairo_font_map_new();
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(used);
    w->options = options ? cairo_font_options_copy(options) : cairo_font_options_create();
    w->resolution = pango_cairo_context_get_resolution(used);
    w->roundGlyphs = pango_context_get_round_glyph_positions(used);
    w->thread = g_thread_new("sign-in-fonts", warm, w);
    pending = w;
}

void adoptSignInFonts() {
    Warmup* w = std::exchange(pending, nullptr);
    if (w == nullptr) return;
    w->stop.store(true);
    g_thread_join(w->thread);
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(w->map));
    g_object_unref(w->map);
    cairo_font_options_destroy(w->options);
    delete w;
}

void adoptSignInFontsBeforeNextFrame(GtkWidget* widget) {
    static gulong waiting = 0;
    if (pending == nullptr || waiting != 0) return;
    GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkFrameClock* clock = toplevel && gtk_widget_get_realized(toplevel) ? gtk_widget_get_frame_clock(toplevel) : nullptr;
    if (clock == nullptr) {
        adoptSignInFonts();
        return;
    }
    // Before the frame's layout, the first to measure the page's text.
    waiting = g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock* painting, gpointer) {
                                   g_signal_handler_disconnect(painting, std::exchange(waiting, 0));
                                   adoptSignInFonts();
                               }),
                               nullptr);
}

}  // namespace vondi

#include "engine/ui/cached_shadow.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace engine::ui {

namespace {

constexpr const char* kRenderClass = "cached-shadow-render";
constexpr const char* kOffClass = "cached-shadow-off";

// The widget's own drawing has no shadow; the render draws the shadow alone. A widget whose style
// has an inset shadow (drawn over its background, which a surface under it cannot be) draws its
// shadows itself.
GtkStyleProvider* shadowProvider() {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* created = gtk_css_provider_new();
        gtk_css_provider_load_from_data(created,
                                        "*:not(.cached-shadow-render):not(.cached-shadow-off) { box-shadow: none; }"
                                        ".cached-shadow-render { background-color: transparent; background-image: none; }",
                                        -1, nullptr);
        return created;
    }();
    return GTK_STYLE_PROVIDER(provider);
}

// One drawn shadow and what it was drawn for.
struct Drawn {
    cairo_surface_t* surface = nullptr;
    GdkWindow* window = nullptr;
    int width = 0, height = 0, scale = 0;
    GtkStateFlags state = GTK_STATE_FLAG_NORMAL;

    bool fits(GdkWindow* w, int wide, int high, int s, GtkStateFlags st) const {
        return surface && window == w && width == wide && height == high && scale == s && state == st;
    }
    void drop() {
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
        window = nullptr;
    }
};

// The last two drawn: a window swung across a layout's width comes back to the size it had.
struct Cache {
    int reach = 0;
    Drawn drawn[2];
    // Its style has an inset shadow: GTK draws its shadows.
    bool off = false;

    void drop() {
        for (Drawn& d : drawn) d.drop();
    }
    ~Cache() { drop(); }
};

// The widget's shadows alone, as GTK draws them for its box at (reach, reach) plus its margin.
void renderShadows(GtkWidget* widget, cairo_t* cr, int reach, int width, int height) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_save(context);
    gtk_style_context_add_class(context, kRenderClass);
    GtkBorder margin{};
    gtk_style_context_get_margin(context, gtk_style_context_get_state(context), &margin);
    gtk_render_background(context, cr, reach + margin.left, reach + margin.top, width - margin.left - margin.right,
                          height - margin.top - margin.bottom);
    gtk_style_context_restore(context);
}

// Whether the shadows draw anything inside the box, away from its rounded corners (where an
// outer shadow's edge may touch it): only an inset shadow does.
bool hasInsetShadow(GtkWidget* widget, int width, int height) {
    constexpr int kReach = 0;
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(probe);
    renderShadows(widget, cr, kReach, width, height);
    cairo_destroy(cr);
    cairo_surface_flush(probe);
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    GtkBorder margin{};
    gtk_style_context_get_margin(context, gtk_style_context_get_state(context), &margin);
    int radius = 0;
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
    const int corner = radius + 1;
    const int left = margin.left, top = margin.top, right = width - margin.right, bottom = height - margin.bottom;
    const unsigned char* data = cairo_image_surface_get_data(probe);
    const int stride = cairo_image_surface_get_stride(probe);
    bool inset = false;
    for (int y = std::max(top, 0); y < std::min(bottom, height) && !inset; ++y) {
        const bool nearTopOrBottom = y < top + corner || y >= bottom - corner;
        for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
            if (nearTopOrBottom && (x < left + corner || x >= right - corner)) continue;
            // Premultiplied ARGB: any coverage shows in the word.
            if (reinterpret_cast<const uint32_t*>(data + y * stride)[x] != 0) {
                inset = true;
                break;
            }
        }
    }
    cairo_surface_destroy(probe);
    return inset;
}

// The drawn shadow for the widget as it is now, drawn if neither kept one fits.
const Drawn* ensure(Cache& cache, GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    const GtkStateFlags state = gtk_widget_get_state_flags(widget);
    if (cache.drawn[0].fits(window, width, height, scale, state)) return &cache.drawn[0];
    // The older one becomes the newer: it fits, or it is drawn again in its place.
    std::swap(cache.drawn[0], cache.drawn[1]);
    Drawn& d = cache.drawn[0];
    if (d.fits(window, width, height, scale, state)) return &d;
    d.drop();
    if (!window || width <= 0 || height <= 0) return nullptr;
    const int reach = cache.reach;
    d.surface = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, width + 2 * reach,
                                                  height + 2 * reach);
    d.window = window;
    d.width = width;
    d.height = height;
    d.scale = scale;
    d.state = state;
    cairo_t* cr = cairo_create(d.surface);
    renderShadows(widget, cr, reach, width, height);
    cairo_destroy(cr);
    return &d;
}

gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto& cache = *static_cast<Cache*>(data);
    if (cache.off) return FALSE;
    if (const Drawn* drawn = ensure(cache, widget)) {
        cairo_save(cr);
        cairo_set_source_surface(cr, drawn->surface, -cache.reach, -cache.reach);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return FALSE;
}

// GTK sets the clip to the box once the shadow is gone from the style; the shadow's reach is
// added back so the parent draws the widget wherever its shadow lies.
void onAllocated(GtkWidget* widget, GdkRectangle*, gpointer data) {
    auto& cache = *static_cast<Cache*>(data);
    if (cache.off) return;
    const int reach = cache.reach;
    GtkAllocation clip;
    gtk_widget_get_clip(widget, &clip);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkRectangle shadow{allocation.x - reach, allocation.y - reach, allocation.width + 2 * reach,
                        allocation.height + 2 * reach};
    gdk_rectangle_union(&clip, &shadow, &clip);
    gtk_widget_set_clip(widget, &clip);
}

// A new style: the kept shadows are stale, and the style is looked at for an inset shadow. One
// found leaves the shadows to GTK from the next frame on (the class that does it changes neither
// what the probe draws nor the answer, so the look-up settles).
void onRestyled(GtkWidget* widget, gpointer data) {
    auto& cache = *static_cast<Cache*>(data);
    cache.drop();
    // The size is the probe's own: whether a shadow is inset does not hang on it.
    constexpr int kProbeSide = 64;
    const bool inset = hasInsetShadow(widget, kProbeSide, kProbeSide);
    if (inset == cache.off) return;
    cache.off = inset;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (inset)
        gtk_style_context_add_class(context, kOffClass);
    else
        gtk_style_context_remove_class(context, kOffClass);
}

void onUnrealized(GtkWidget*, gpointer data) { static_cast<Cache*>(data)->drop(); }

}  // namespace

void paintShadowFromCache(Gtk::Widget& widget, int reach) {
    GtkWidget* gtk = widget.gobj();
    if (g_object_get_data(G_OBJECT(gtk), "cached-shadow")) return;
    auto* cache = new Cache{.reach = reach};
    g_object_set_data_full(G_OBJECT(gtk), "cached-shadow", cache, [](gpointer data) { delete static_cast<Cache*>(data); });
    gtk_style_context_add_provider(gtk_widget_get_style_context(gtk), shadowProvider(),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    g_signal_connect(gtk, "draw", G_CALLBACK(onDraw), cache);
    g_signal_connect_after(gtk, "size-allocate", G_CALLBACK(onAllocated), cache);
    g_signal_connect(gtk, "style-updated", G_CALLBACK(onRestyled), cache);
    g_signal_connect(gtk, "unrealize", G_CALLBACK(onUnrealized), cache);
}

}  // namespace engine::ui

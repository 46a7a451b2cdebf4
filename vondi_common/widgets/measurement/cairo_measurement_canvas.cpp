#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <cairo.h>
#include <functional>
#include <list>
#include <pango/pangocairo.h>
#include <string>
#include <unordered_map>

namespace vondi {

namespace {

struct LayoutKey {
    std::string text;
    double fontSize;
    int weight;
    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const {
        std::size_t h = std::hash<std::string>()(key.text);
        h ^= std::hash<double>()(key.fontSize) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= std::hash<int>()(key.weight) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

constexpr std::size_t kSizeCapacity = 1 << 18;

double channelOf(std::uint32_t color, int shift) { return ((color >> shift) & 0xFF) / 255.0; }

}  // namespace

struct LabelLayoutCache::Impl {
    struct Entry {
        PangoLayout* layout;
        CanvasSize size;
        std::list<LayoutKey>::iterator age;
    };

    std::size_t capacity;
    PangoContext* context = nullptr;
    std::unordered_map<LayoutKey, Entry, LayoutKeyHash> entries;
    // Sizes outlive their layouts: a crowded page measures far more labels
    // than it keeps layouts for, and a size is a few bytes.
    std::unordered_map<LayoutKey, CanvasSize, LayoutKeyHash> sizes;
    // Most recently used first.
    std::list<LayoutKey> ages;
    std::size_t made = 0;

    explicit Impl(std::size_t capacity) : capacity(capacity ? capacity : 1) {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Unhinted metrics: one layout serves every transform and zoom.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96);
        // The default family: the labels set only size and weight.
        PangoFontDescription* base = pango_font_description_from_string("Sans");
        pango_context_set_font_description(context, base);
        pango_font_description_free(base);
    }

    ~Impl() {
        for (auto& [key, entry] : entries) g_object_unref(entry.layout);
        g_object_unref(context);
    }

    CanvasSize measure(std::string_view text, double fontSize, int weight) {
        LayoutKey key{validUtf8Text(text), fontSize, weight};
        if (auto it = sizes.find(key); it != sizes.end()) return it->second;
        return find(std::move(key)).size;
    }

    Entry& find(std::string_view text, double fontSize, int weight) {
        return find(LayoutKey{validUtf8Text(text), fontSize, weight});
    }

    Entry& find(LayoutKey key) {
        auto it = entries.find(key);
        if (it != entries.end()) {
            ages.splice(ages.begin(), ages, it->second.age);
            return it->second;
        }
        if (entries.size() >= capacity) {
            auto oldest = entries.find(ages.back());
            g_object_unref(oldest->second.layout);
            entries.erase(oldest);
            ages.pop_back();
        }
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_absolute_size(font, key.fontSize * PANGO_SCALE);
        pango_font_description_set_weight(font, static_cast<PangoWeight>(key.weight));
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        // Plain text: a label holding "<b>" or "&" shows as typed.
        pango_layout_set_text(layout, key.text.data(), static_cast<int>(key.text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        ++made;
        if (sizes.size() >= kSizeCapacity) sizes.clear();
        const CanvasSize size{static_cast<double>(logical.width) / PANGO_SCALE,
                              static_cast<double>(logical.height) / PANGO_SCALE};
        sizes.emplace(key, size);
        ages.push_front(key);
        Entry entry{layout, size, ages.begin()};
        return entries.emplace(std::move(key), entry).first->second;
    }
};

LabelLayoutCache::LabelLayoutCache(std::size_t capacity) : impl_(std::make_unique<Impl>(capacity)) {}
LabelLayoutCache::~LabelLayoutCache() = default;

LabelLayoutCache& LabelLayoutCache::shared() {
    static LabelLayoutCache* cache = new LabelLayoutCache();
    return *cache;
}

CanvasSize LabelLayoutCache::measure(std::string_view text, double fontSize, int weight) {
    return impl_->measure(text, fontSize, weight);
}

void LabelLayoutCache::draw(cairo_t* cr, std::string_view text, double fontSize, int weight, double x, double y) {
    Impl::Entry& entry = impl_->find(text, fontSize, weight);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, entry.layout);
}

std::size_t LabelLayoutCache::layoutsMade() const { return impl_->made; }
void LabelLayoutCache::clear() {
    for (auto& [key, entry] : impl_->entries) g_object_unref(entry.layout);
    impl_->entries.clear();
    impl_->ages.clear();
    impl_->sizes.clear();
}

std::size_t LabelLayoutCache::size() const { return impl_->entries.size(); }

CairoMeasurementCanvas::CairoMeasurementCanvas(cairo_t* cr) : CairoMeasurementCanvas(cr, LabelLayoutCache::shared()) {}
CairoMeasurementCanvas::CairoMeasurementCanvas(cairo_t* cr, LabelLayoutCache& layouts) : cr_(cr), layouts_(layouts) {}

void CairoMeasurementCanvas::save() { cairo_save(cr_); }
void CairoMeasurementCanvas::restore() { cairo_restore(cr_); }
void CairoMeasurementCanvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void CairoMeasurementCanvas::rotate(double radians) { cairo_rotate(cr_, radians); }
void CairoMeasurementCanvas::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }

void CairoMeasurementCanvas::setColor(std::uint32_t color) {
    cairo_set_source_rgba(cr_, channelOf(color, 16), channelOf(color, 8), channelOf(color, 0), channelOf(color, 24));
}

void CairoMeasurementCanvas::setPath(const CanvasPath& path) {
    cairo_new_path(cr_);
    for (const CanvasPath::Op& op : path.ops()) {
        const double* v = op.v;
        switch (op.verb) {
            case CanvasPath::Verb::moveTo: cairo_move_to(cr_, v[0], v[1]); break;
            case CanvasPath::Verb::lineTo: cairo_line_to(cr_, v[0], v[1]); break;
            case CanvasPath::Verb::curveTo: cairo_curve_to(cr_, v[0], v[1], v[2], v[3], v[4], v[5]); break;
            case CanvasPath::Verb::arc: cairo_arc(cr_, v[0], v[1], v[2], v[3], v[4]); break;
            case CanvasPath::Verb::arcNegative: cairo_arc_negative(cr_, v[0], v[1], v[2], v[3], v[4]); break;
            case CanvasPath::Verb::close: cairo_close_path(cr_); break;
        }
    }
}

void CairoMeasurementCanvas::fillPath(const CanvasPath& path, std::uint32_t color, CanvasFillRule rule) {
    setPath(path);
    cairo_set_fill_rule(cr_, rule == CanvasFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setColor(color);
    cairo_fill(cr_);
}

void CairoMeasurementCanvas::strokePath(const CanvasPath& path, const CanvasStroke& stroke) {
    setPath(path);
    setColor(stroke.color);
    cairo_set_line_width(cr_, stroke.width);
    cairo_set_line_cap(cr_, stroke.cap == CanvasLineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : stroke.cap == CanvasLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                  : CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr_, stroke.dash.data(), static_cast<int>(stroke.dash.size()), stroke.dashOffset);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
}

CanvasSize CairoMeasurementCanvas::measureText(std::string_view text, double fontSize, int weight) {
    return layouts_.measure(text, fontSize, weight);
}

void CairoMeasurementCanvas::drawText(std::string_view text, const CanvasTextStyle& style, const CanvasRect& box) {
    const CanvasSize size = layouts_.measure(text, style.fontSize, style.weight);
    setColor(style.color);
    layouts_.draw(cr_, text, style.fontSize, style.weight, box.left + (box.width() - size.width) / 2, box.top);
}

}  // namespace vondi

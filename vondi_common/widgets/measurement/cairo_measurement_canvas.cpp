/*
 * Draws measurement marks with cairo and keeps what is costly about labels between paints: text
 * sizes, placed glyphs and ready-drawn chips. The canvas passes shapes straight to its cairo
 * context, but sends text and chips through a LabelLayoutCache. There a text is shaped directly
 * with HarfBuzz where that was found to agree with Pango, and laid out by Pango otherwise; both
 * ways end in one entry that draw() shows. Creating a canvas begins a new paint in its cache,
 * which is how the cache learns whether one paint needs more entries than it holds. Only
 * lendWorkerCache takes a lock.
 */
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <hb.h>
#include <functional>
#include <list>
#include <mutex>
#include <numbers>
#include <optional>
#include <pango/pangocairo.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Counts entries, 131072 of them. A full table is emptied as a whole, since its sizes have no
// order of use to evict by.
constexpr std::size_t kSizeCapacity = 1 << 17;
// However many labels one paint draws, no more layouts than this are kept.
constexpr std::size_t kMaxLayouts = 1 << 16;

// A size that is no number never equals itself, so its entry could never be
// found again, nor evicted: such a size is laid out as 0.
LayoutKey layoutKey(std::string_view text, double fontSize, int weight) {
    // Infinities become 0 as well. The text is made valid UTF-8 here, which the character walk in
    // plainLatin relies on.
    return {validUtf8Text(text), std::isfinite(fontSize) ? fontSize : 0.0, weight};
}
// The size at which the font of each weight is loaded; fonts of other sizes are scaled from it.
constexpr double kProbeSize = 14;

// Whether every code point is one the label font draws left to right
// without help from another font: Latin letters, digits and the usual
// punctuation and unit signs. The hyphenation point U+2027 is left to
// Pango, which sizes it apart from the font's own advance.
bool plainLatin(std::string_view text, hb_font_t* font, bool& hasLetter) {
    // Only meaningful when the result is true, because the scan stops at the first character it
    // refuses.
    hasLetter = false;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        const gunichar c = g_utf8_get_char(at);
        at = g_utf8_next_char(at);
        // The gaps between the ranges leave out control characters, combining marks, the line and
        // paragraph separators U+2028 and U+2029 and the direction controls that follow them.
        const bool allowed = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x180) || (c >= 0x2010 && c < 0x2027) ||
                             (c >= 0x2030 && c < 0x205F) || (c >= 0x2070 && c < 0x20A0);
        hb_codepoint_t glyph;
        // Without a glyph in this font Pango would turn to another font, and the direct size would
        // no longer be the one shown.
        if (!allowed || !hb_font_get_nominal_glyph(font, c, &glyph)) return false;
        // Decides the script to shape with: "12.5 m" is Latin, "12.5" has no letter and is shaped
        // as common script.
        if (g_unichar_isalpha(c)) hasLetter = true;
    }
    return true;
}

double channelOf(std::uint32_t color, int shift) { return ((color >> shift) & 0xFF) / 255.0; }

// Colours hold alpha in the top byte, then red, green and blue. 0x80FF0000 is red at 128/255,
// about half opaque, and a colour with a zero top byte paints nothing.
void setSourceColor(cairo_t* cr, std::uint32_t color) {
    cairo_set_source_rgba(cr, channelOf(color, 16), channelOf(color, 8), channelOf(color, 0), channelOf(color, 24));
}

cairo_line_cap_t cairoCap(CanvasLineCap cap) {
    return cap == CanvasLineCap::round ? CAIRO_LINE_CAP_ROUND
           : cap == CanvasLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                          : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(CanvasLineJoin join) {
    return join == CanvasLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
           : join == CanvasLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                           : CAIRO_LINE_JOIN_MITER;
}

// Label chips drawn once per look and size, then copied: a crowded page
// paints thousands of chips of a few hundred sizes, and filling and
// stroking each rounded outline costs far more than copying its pixels.
// Chips land on whole device pixels, which only sharpens their edges.
class ChipSprites {
public:
    ChipSprites() = default;
    // The entries own their surfaces through plain pointers, so a copy would destroy each surface
    // twice.
    ChipSprites(const ChipSprites&) = delete;
    ChipSprites& operator=(const ChipSprites&) = delete;
    ~ChipSprites() { clear(); }

    // False when the chip is not one a sprite can stand for (skewed or
    // unevenly scaled, dashed, huge): the caller draws it as a path.
    bool draw(cairo_t* cr, const CanvasRect& rect, double radius, std::uint32_t color, const CanvasStroke& outline) {
        if (!outline.dash.empty()) return false;
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // After a turn by 0 or 180 degrees only xx and yy count, after a quarter turn only xy and
        // yx. Absolute values let mirrored canvases through too.
        const double upright = std::max(std::fabs(m.xx), std::fabs(m.yy));
        const double turned = std::max(std::fabs(m.xy), std::fabs(m.yx));
        double scale;
        // The tolerance is relative to the scale because a quarter turn does not leave exact
        // zeros: cos(pi/2) comes out near 6e-17. A zero scale passes this test and is refused at
        // toPixels below.
        if (turned <= upright * 1e-9 && std::fabs(std::fabs(m.xx) - std::fabs(m.yy)) <= upright * 1e-9) {
            scale = upright;
        } else if (upright <= turned * 1e-9 && std::fabs(std::fabs(m.xy) - std::fabs(m.yx)) <= turned * 1e-9) {
            scale = turned;
        } else {
            return false;
        }
        double deviceX = 1, deviceY = 1;
        cairo_surface_get_device_scale(cairo_get_target(cr), &deviceX, &deviceY);
        if (deviceX != deviceY || !(deviceX > 0)) return false;
        const double toPixels = scale * deviceX;
        if (!(toPixels > 0) || !std::isfinite(toPixels)) return false;

        // A turned or mirrored canvas swaps the corners, so the extremes of all four give the
        // upright box on the device.
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        for (auto [x, y] : {std::pair{rect.left, rect.top}, std::pair{rect.right, rect.top},
                            std::pair{rect.left, rect.bottom}, std::pair{rect.right, rect.bottom}}) {
            cairo_user_to_device(cr, &x, &y);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        // Width and height are rounded on their own, not as the difference of rounded edges, so
        // that a chip keeps one size wherever it lies. A chip 40.3 wide is 40 pixels at left 10
        // and at left 10.4; rounding both edges would give 41 at the second place and a second
        // sprite.
        const double pixelLeft = std::round(left * deviceX), pixelTop = std::round(top * deviceX);
        const double width = std::round((right - left) * deviceX), height = std::round((bottom - top) * deviceX);
        const double strokeWidth = outline.width * toPixels;
        // The comparisons are written negated so that a size that is not a number fails them as
        // well. The upper limits also keep the conversions to int below in range.
        if (!std::isfinite(pixelLeft) || !std::isfinite(pixelTop) || !(width >= 1) || !(height >= 1) ||
            !(strokeWidth >= 0) || width > kMaxSide || height > kMaxSide || strokeWidth > kMaxSide ||
            std::fabs(pixelLeft) > 1e9 || std::fabs(pixelTop) > 1e9) {
            return false;
        }
        // The radius goes no further than half the shorter side: 100 on a chip of 40 by 20 becomes
        // 10, which rounds its ends fully.
        const double limit = std::min(std::fabs(rect.width()), std::fabs(rect.height())) / 2;
        const double cornerPixels = std::clamp(radius, 0.0, std::isfinite(limit) ? limit : 0.0) * toPixels;

        // Corner and stroke are kept in 1/64 pixel steps, so a stroke of 1.5 pixels is stored as
        // 96 and tiny differences share a sprite. Cap and join share one number: cap value 1 and
        // join value 2 give 6, and 6 / 4 and 6 % 4 give them back.
        const Key key{static_cast<int>(width),
                      static_cast<int>(height),
                      static_cast<int>(std::lround(cornerPixels * 64)),
                      static_cast<int>(std::lround(strokeWidth * 64)),
                      color,
                      outline.color,
                      static_cast<int>(outline.cap) * 4 + static_cast<int>(outline.join),
                      deviceX};
        cairo_surface_t* sprite = find(key);
        if (!sprite) return false;
        const int pad = padFor(strokeWidth);
        cairo_save(cr);
        // Position and size are already worked out on the device, so the canvas's transform must
        // not apply a second time.
        cairo_identity_matrix(cr);
        // The identity matrix still leaves the surface's device scale in force, hence the
        // division: pixel 101 lies at 50.5 on a surface of scale 2.
        const double x = (pixelLeft - pad) / deviceX, y = (pixelTop - pad) / deviceX;
        cairo_set_source_surface(cr, sprite, x, y);
        // Sprite pixels fall exactly on device pixels, so the nearest one is the right one and no
        // blending softens the chip.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, x, y, (width + 2 * pad) / deviceX, (height + 2 * pad) / deviceX);
        cairo_fill(cr);
        cairo_restore(cr);
        return true;
    }

    void clear() {
        // The three members describe the same sprites and are emptied together; an entry left
        // behind would hold an iterator into a cleared list.
        for (auto& [key, entry] : entries_) cairo_surface_destroy(entry.surface);
        entries_.clear();
        ages_.clear();
        bytes_ = 0;
    }

    std::size_t size() const { return entries_.size(); }

private:
    static constexpr double kMaxSide = 2048;
    // 256 KiB is 65536 pixels of four bytes, for example 256 by 256 with the padding. The budget
    // below holds at least 64 sprites of that size.
    static constexpr std::size_t kMaxSpriteBytes = 256 * 1024;
    static constexpr std::size_t kBudgetBytes = 16 * 1024 * 1024;

    // Everything that changes a sprite's pixels belongs here, or two different chips would share
    // one picture. The position is absent because it is not part of the picture.
    struct Key {
        int width, height, corner64, stroke64;
        std::uint32_t fill, outline;
        int ends;
        double deviceScale;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 0;
            for (std::uint64_t v : {std::uint64_t(k.width), std::uint64_t(k.height), std::uint64_t(k.corner64),
                                    std::uint64_t(k.stroke64), std::uint64_t(k.fill), std::uint64_t(k.outline),
                                    std::uint64_t(k.ends), std::uint64_t(std::hash<double>()(k.deviceScale))}) {
                h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            }
            return h;
        }
    };
    // The age is the entry's own node in ages_, so a hit or an eviction needs no search through
    // the list.
    struct Entry {
        cairo_surface_t* surface;
        std::size_t bytes;
        std::list<Key>::iterator age;
    };

    // Room for the outline's outer half and its antialiasing.
    static int padFor(double strokeWidth) { return static_cast<int>(std::ceil(strokeWidth / 2)) + 1; }

    cairo_surface_t* find(const Key& key) {
        if (auto it = entries_.find(key); it != entries_.end()) {
            // Splicing moves the node itself, so the stored iterator stays valid.
            ages_.splice(ages_.begin(), ages_, it->second.age);
            return it->second.surface;
        }
        const int pad = padFor(key.stroke64 / 64.0);
        const int w = key.width + 2 * pad, h = key.height + 2 * pad;
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        // Checked before evicting, so a chip too large to keep does not push out others.
        if (bytes > kMaxSpriteBytes) return nullptr;
        // Evicts from the least recently used end until the new sprite fits. The entry is looked
        // up through the key in the list, so the list node is removed last.
        while (!ages_.empty() && bytes_ + bytes > kBudgetBytes) {
            auto oldest = entries_.find(ages_.back());
            bytes_ -= oldest->second.bytes;
            cairo_surface_destroy(oldest->second.surface);
            entries_.erase(oldest);
            ages_.pop_back();
        }
        // A new image surface is fully transparent, so the padding around the chip leaves the page
        // visible when copied.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* c = cairo_create(surface);
        const double r = key.corner64 / 64.0;
        const double x0 = pad, y0 = pad, x1 = pad + key.width, y1 = pad + key.height;
        constexpr double pi = std::numbers::pi;
        cairo_new_path(c);
        // Starts on the top edge right of the first corner and goes round clockwise; cairo_arc
        // adds the straight edges by joining each arc to the point before it. A radius of 0 gives
        // plain corners.
        cairo_move_to(c, x0 + r, y0);
        cairo_arc(c, x1 - r, y0 + r, r, -pi / 2, 0);
        cairo_arc(c, x1 - r, y1 - r, r, 0, pi / 2);
        cairo_arc(c, x0 + r, y1 - r, r, pi / 2, pi);
        cairo_arc(c, x0 + r, y0 + r, r, pi, 3 * pi / 2);
        cairo_close_path(c);
        setSourceColor(c, key.fill);
        // Keeps the path for the outline, whose inner half is then painted over the fill.
        cairo_fill_preserve(c);
        setSourceColor(c, key.outline);
        cairo_set_line_width(c, key.stroke64 / 64.0);
        cairo_set_line_cap(c, cairoCap(static_cast<CanvasLineCap>(key.ends / 4)));
        cairo_set_line_join(c, cairoJoin(static_cast<CanvasLineJoin>(key.ends % 4)));
        cairo_stroke(c);
        cairo_destroy(c);
        cairo_surface_flush(surface);
        // Set only after drawing, which worked in plain pixels. With the same scale as the target,
        // one sprite pixel covers one device pixel when it is copied.
        cairo_surface_set_device_scale(surface, key.deviceScale, key.deviceScale);
        ages_.push_front(key);
        // The key has to be at the front of the list first, since the entry stores its position
        // there.
        entries_.emplace(key, Entry{surface, bytes, ages_.begin()});
        bytes_ += bytes;
        return surface;
    }

    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::list<Key> ages_;
    std::size_t bytes_ = 0;
};

}  // namespace

// Holds two tables with different lifetimes. entries and ages describe the same labels and must
// change together; sizes is filled for measured texts too and may forget a text whose entry is
// still kept, or the other way round.
struct LabelLayoutCache::Impl {
    struct Entry {
        // Let go once its glyphs are read: cairo shows those itself.
        PangoLayout* layout;
        CanvasSize size;
        std::list<LayoutKey>::iterator age;
        // The paint that last drew it.
        std::uint64_t pass = 0;
        // A one-run line's glyphs, placed from the layout's top-left corner,
        // once the text is first drawn.
        bool glyphsRead = false;
        // An entry has either this font or a layout, never both, and draw() chooses its way by it.
        // The entry holds its own reference.
        cairo_scaled_font_t* font = nullptr;
        std::vector<cairo_glyph_t> glyphs;
    };

    // Frees only what the entry holds; the caller removes it from the tables.
    static void release(Entry& entry) {
        if (entry.layout) g_object_unref(entry.layout);
        if (entry.font) cairo_scaled_font_destroy(entry.font);
    }

    // Laying out through Pango's renderer costs more than the glyphs it
    // shows: a single run of known glyphs is shown by cairo directly.
    static void readGlyphs(Entry& entry) {
        // Set before the checks, so that a layout which cannot be turned into glyphs is tried once
        // and from then on shown by Pango.
        entry.glyphsRead = true;
        if (pango_layout_get_line_count(entry.layout) != 1) return;
        PangoLayoutLine* line = pango_layout_get_line_readonly(entry.layout, 0);
        // An empty text has no run, and a second run can mean another font; both stay with the
        // layout.
        if (!line || !line->runs || line->runs->next) return;
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        if (!run->item || !run->item->analysis.font || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) return;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return;
        PangoLayoutIter* iter = pango_layout_get_iter(entry.layout);
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        pango_layout_iter_free(iter);
        std::vector<cairo_glyph_t> glyphs;
        // Positions are summed in Pango units, 1024 to a pixel, and divided only when stored, so
        // no rounding error adds up along the line.
        int x = logical.x;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& info = run->glyphs->glyphs[i];
            // Pango draws such a character itself as a box, which cairo cannot show from a glyph
            // number. The glyphs gathered so far are dropped and the layout stays in use.
            if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return;
            // An empty glyph shows nothing but its width still moves the following ones.
            if (info.glyph != PANGO_GLYPH_EMPTY) {
                glyphs.push_back({info.glyph, static_cast<double>(x + info.geometry.x_offset) / PANGO_SCALE,
                                  static_cast<double>(baseline + info.geometry.y_offset) / PANGO_SCALE});
            }
            x += info.geometry.width;
        }
        // The font belongs to Pango, so the reference must be taken before the layout, which may
        // be all that keeps it alive, is released.
        entry.font = cairo_scaled_font_reference(font);
        entry.glyphs = std::move(glyphs);
        g_object_unref(entry.layout);
        entry.layout = nullptr;
    }

    // The label font of one weight, shaped directly: Pango would match the
    // font again through fontconfig for every new size, and shrunk labels
    // come in many sizes.
    struct DirectFont {
        int weight;
        hb_face_t* face;
        hb_font_t* font;
        // The size last set on the font, in Pango units; 0 before the first. The font is shared by
        // all sizes of the weight, so measureDirect sets it again whenever the size differs.
        int scale = 0;
        // The face Pango shows the label font with, and its matrix and
        // options at the probe size: other sizes scale them.
        cairo_font_face_t* cairoFace = nullptr;
        cairo_matrix_t probeMatrix{};
        cairo_font_options_t* options = nullptr;
        // By size in Pango units.
        std::unordered_map<int, cairo_scaled_font_t*> scaled;
    };

    std::size_t capacity;
    // Kept by each cache, as its layouts are: a painter on a worker has its own.
    ChipSprites sprites;
    PangoContext* context = nullptr;
    std::vector<DirectFont> directFonts;
    // Reused for every text and cleared before each, which saves an allocation per label.
    hb_buffer_t* buffer = hb_buffer_create();
    // Pango's default language, because a font may shape letters differently from one language to
    // another.
    hb_language_t language = hb_language_from_string(pango_language_to_string(pango_language_get_default()), -1);
    std::unordered_map<LayoutKey, Entry, LayoutKeyHash> entries;
    // Sizes outlive their layouts: a crowded page measures far more labels
    // than it keeps layouts for, and a size is a few bytes.
    std::unordered_map<LayoutKey, CanvasSize, LayoutKeyHash> sizes;
    // Most recently used first.
    std::list<LayoutKey> ages;
    // Counts entries built after a miss in find(), shaped directly or laid out. Texts that are
    // only measured directly do not count.
    std::size_t made = 0;
    // 0 until a paint begins: a cache used without paints keeps its size.
    std::uint64_t pass = 0;

    // At least 1: find() evicts the last key of ages once the table is full, and with a capacity
    // of 0 an empty table would already count as full.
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
        for (DirectFont& direct : directFonts) {
            // A weight refused by the probes has no font but still holds its face, so each pointer
            // is tested by itself.
            if (direct.font) hb_font_destroy(direct.font);
            if (direct.face) hb_face_destroy(direct.face);
            for (auto& [scale, font] : direct.scaled) cairo_scaled_font_destroy(font);
            if (direct.cairoFace) cairo_font_face_destroy(direct.cairoFace);
            if (direct.options) cairo_font_options_destroy(direct.options);
        }
        hb_buffer_destroy(buffer);
        for (auto& [key, entry] : entries) release(entry);
        g_object_unref(context);
    }

    // Goes from cheap to costly: a known size, then direct shaping, then a full entry. Only the
    // last can evict a cached label.
    CanvasSize measure(std::string_view text, double fontSize, int weight) {
        LayoutKey key = layoutKey(text, fontSize, weight);
        if (auto it = sizes.find(key); it != sizes.end()) return it->second;
        if (std::optional<CanvasSize> size = measureDirect(key)) {
            if (sizes.size() >= kSizeCapacity) sizes.clear();
            sizes.emplace(std::move(key), *size);
            return *size;
        }
        // find() also records the size, so the next measurement of this text is a plain lookup.
        return find(std::move(key)).size;
    }

    PangoFontDescription* describe(double fontSize, int weight) {
        PangoFontDescription* font = pango_font_description_new();
        // An absolute size is in pixels and does not depend on the context's resolution. The
        // caller frees the description.
        pango_font_description_set_absolute_size(font, fontSize * PANGO_SCALE);
        pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
        return font;
    }

    // The label font of the weight, or none when it cannot be shaped directly.
    DirectFont* directFont(int weight) {
        // A refused weight stays in the list without a font, so the probes below run once per
        // weight and not once per label.
        for (DirectFont& direct : directFonts) {
            if (direct.weight == weight) return direct.font ? &direct : nullptr;
        }
        DirectFont direct{.weight = weight, .face = nullptr, .font = nullptr};
        PangoFontDescription* description = describe(kProbeSize, weight);
        PangoFont* loaded = pango_context_load_font(context, description);
        pango_font_description_free(description);
        if (loaded) {
            if (hb_font_t* pangoFont = pango_font_get_hb_font(loaded)) {
                // The HarfBuzz font belongs to the loaded Pango font. Referencing its face keeps
                // that alive after the Pango font is released below.
                direct.face = hb_face_reference(hb_font_get_face(pangoFont));
                direct.font = hb_font_create(direct.face);
            }
            readCairoFace(direct, loaded);
            g_object_unref(loaded);
        }
        directFonts.push_back(direct);
        // Callers get a pointer into the vector, which holds only until another weight is added,
        // so it must not be stored.
        DirectFont& kept = directFonts.back();
        if (!kept.font) return nullptr;
        // Trust the direct sizes only where they agree with Pango's own on
        // texts that kern, at whole and fractional sizes.
        for (double size : {kProbeSize, 13.0, 11.37, 9.99}) {
            for (const char* probe : {"AV To 0123456789", "Wall \xC2\xB7 12.5 m\xC2\xB2", "Lj ffi 7\xE2\x80\xB2 4\xE2\x80\xB3"}) {
                const LayoutKey key{probe, size, weight};
                const std::optional<CanvasSize> direct = measureDirect(key, kept);
                // The sizes must be exactly equal in all twelve cases. One difference drops the
                // direct way for this weight, and its labels are then measured and drawn through
                // layouts.
                if (!direct || !(*direct == laidOutSize(key))) {
                    hb_font_destroy(kept.font);
                    kept.font = nullptr;
                    return nullptr;
                }
            }
        }
        return &kept;
    }

    // Pango's cairo face of the loaded font, kept when its scaled font maps
    // font space straight to user space, as each label layout's does.
    static void readCairoFace(DirectFont& direct, PangoFont* loaded) {
        if (!PANGO_IS_CAIRO_FONT(loaded)) return;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(loaded));
        if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return;
        cairo_matrix_t ctm;
        cairo_scaled_font_get_ctm(font, &ctm);
        // With any other matrix no face is kept. Labels of the weight can then still be measured
        // directly, but directEntry gives up and they are drawn from a layout.
        if (ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0) return;
        direct.cairoFace = cairo_font_face_reference(cairo_scaled_font_get_font_face(font));
        cairo_scaled_font_get_font_matrix(font, &direct.probeMatrix);
        direct.options = cairo_font_options_create();
        cairo_scaled_font_get_font_options(font, direct.options);
    }

    // The label font at a size in Pango units, without asking fontconfig.
    static cairo_scaled_font_t* scaledFont(DirectFont& direct, int scale) {
        if (!direct.cairoFace) return nullptr;
        if (auto it = direct.scaled.find(scale); it != direct.scaled.end()) return it->second;
        // Labels shrink in fine steps: a page holds a few hundred sizes.
        if (direct.scaled.size() >= 1024) {
            // Cached labels hold references of their own, so emptying the map does not take their
            // fonts away.
            for (auto& [kept, font] : direct.scaled) cairo_scaled_font_destroy(font);
            direct.scaled.clear();
        }
        cairo_matrix_t matrix = direct.probeMatrix;
        // 28 pixels are 28672 units, which against 14 * 1024 = 14336 gives a factor of 2.
        const double factor = scale / (kProbeSize * PANGO_SCALE);
        cairo_matrix_scale(&matrix, factor, factor);
        cairo_matrix_t ctm;
        cairo_matrix_init_identity(&ctm);
        cairo_scaled_font_t* font = cairo_scaled_font_create(direct.cairoFace, &matrix, &ctm, direct.options);
        // A font that failed is not stored, so the map holds only usable ones.
        if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_destroy(font);
            return nullptr;
        }
        direct.scaled.emplace(scale, font);
        return font;
    }

    // A label entry shaped without a layout: Pango would match the font
    // through fontconfig for each new size, which a first paint of a large
    // page pays for hundreds of sizes.
    std::optional<Entry> directEntry(const LayoutKey& key) {
        DirectFont* direct = directFont(key.weight);
        if (!direct || !direct->cairoFace) return std::nullopt;
        std::vector<cairo_glyph_t> glyphs;
        const std::optional<CanvasSize> size = measureDirect(key, *direct, &glyphs);
        if (!size) return std::nullopt;
        // Must follow measureDirect, which has just set the font's scale to this label's size; the
        // glyph positions and the scaled font then belong to the same size.
        cairo_scaled_font_t* font = scaledFont(*direct, direct->scale);
        if (!font) return std::nullopt;
        Entry entry{.layout = nullptr, .size = *size};
        entry.glyphsRead = true;
        // A second reference beside the map's own, given back by release().
        entry.font = cairo_scaled_font_reference(font);
        entry.glyphs = std::move(glyphs);
        return entry;
    }

    std::optional<CanvasSize> measureDirect(const LayoutKey& key) {
        DirectFont* direct = directFont(key.weight);
        if (!direct) return std::nullopt;
        return measureDirect(key, *direct);
    }

    // The size Pango gives a single-line layout of the text: whole-pixel
    // glyph advances and the font's ascent plus descent.
    // With glyphs, also the glyphs Pango's layout would show, placed from its
    // top-left corner.
    std::optional<CanvasSize> measureDirect(const LayoutKey& key, DirectFont& direct,
                                            std::vector<cairo_glyph_t>* glyphs = nullptr) {
        // Pango keeps a size in whole Pango units, and scales its font by it.
        const double units = key.fontSize * PANGO_SCALE;
        // Accepts sizes from 1/1024 pixel to about 976 pixels. The 0 that stands for a size that
        // is no number is refused here and goes to Pango.
        if (!(units >= 1 && units < 1e6)) return std::nullopt;
        // Cuts off the fraction: 11.37 pixels are 11642.88 units and become 11642.
        const int scale = static_cast<int>(units);
        if (scale != direct.scale) {
            hb_font_set_scale(direct.font, scale, scale);
            direct.scale = scale;
        }
        bool hasLetter = false;
        if (!plainLatin(key.text, direct.font, hasLetter)) return std::nullopt;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed as a single item with nothing before or after it, which the
        // flags below state as well.
        hb_buffer_add_utf8(buffer, key.text.data(), static_cast<int>(key.text.size()), 0,
                           static_cast<int>(key.text.size()));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, hasLetter ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON);
        hb_buffer_set_language(buffer, language);
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
        hb_shape(direct.font, buffer, nullptr, 0);
        unsigned count = 0;
        // The arrays belong to the buffer and are read before it is used again.
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        hb_font_extents_t extents;
        hb_font_get_h_extents(direct.font, &extents);
        const hb_glyph_info_t* infos = glyphs ? hb_buffer_get_glyph_infos(buffer, nullptr) : nullptr;
        long width = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (glyphs) {
                // Pango rounds each offset and advance to a whole pixel, and
                // turns the offset's y downwards.
                glyphs->push_back({infos[i].codepoint,
                                   static_cast<double>(width + PANGO_UNITS_ROUND(positions[i].x_offset)) / PANGO_SCALE,
                                   static_cast<double>(extents.ascender - PANGO_UNITS_ROUND(positions[i].y_offset)) /
                                       PANGO_SCALE});
            }
            // Rounds to a multiple of 1024: an advance of 7700 units, about 7.5 pixels, counts as
            // 8192, or 8 pixels, and one of 7600 as 7168, or 7 pixels. It comes after the glyph is
            // placed, since width is the pen position where that glyph starts.
            width += PANGO_UNITS_ROUND(positions[i].x_advance);
        }
        // The descender is negative below the baseline, so subtracting adds it: 13000 and -3000
        // give 16000 units, or 15.625 pixels. The height is not rounded.
        const long height = static_cast<long>(extents.ascender) - static_cast<long>(extents.descender);
        return CanvasSize{static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE};
    }

    // The size of a layout made for the text and dropped again.
    CanvasSize laidOutSize(const LayoutKey& key) {
        // Neither table is touched, so the probes in directFont can compare against Pango without
        // filling the cache.
        PangoLayout* layout = newLayout(key);
        const CanvasSize size = extentsOf(layout);
        g_object_unref(layout);
        return size;
    }

    // The caller owns the layout. The layout copies the description, which is why it can be freed
    // at once.
    PangoLayout* newLayout(const LayoutKey& key) {
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* font = describe(key.fontSize, key.weight);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // Keeps a line break in the text from starting a second line; direct shaping refuses such
        // a text, so it is measured here.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        // Plain text: a label holding "<b>" or "&" shows as typed.
        pango_layout_set_text(layout, key.text.data(), static_cast<int>(key.text.size()));
        return layout;
    }

    static CanvasSize extentsOf(PangoLayout* layout) {
        PangoRectangle logical;
        // The logical box, not the ink: spaces count, and texts of one font line up whether or not
        // they have descenders.
        pango_layout_get_extents(layout, nullptr, &logical);
        return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
    }

    Entry& find(std::string_view text, double fontSize, int weight) {
        return find(layoutKey(text, fontSize, weight));
    }

    // The reference holds until the entry is evicted or the cache cleared, so use it before asking
    // for another label. A hit moves the label to the front and marks it as used by this paint,
    // which the growth test below depends on.
    Entry& find(LayoutKey key) {
        auto it = entries.find(key);
        if (it != entries.end()) {
            ages.splice(ages.begin(), ages, it->second.age);
            it->second.pass = pass;
            return it->second;
        }
        // A page whose labels outnumber the cache would make every layout on
        // every paint: the cache grows to what one paint draws instead.
        if (entries.size() >= capacity && capacity < kMaxLayouts && pass != 0 &&
            entries.find(ages.back())->second.pass == pass)
            capacity = std::min(kMaxLayouts, capacity * 2);
        // The last key is the least recently used, so if even that one belongs to the current
        // paint, all do, and the capacity has just been doubled instead. With room for 100 labels,
        // the 101st of one paint raises it to 200 and nothing is evicted. Entries from an earlier
        // paint are evicted one at a time.
        if (entries.size() >= capacity) {
            auto oldest = entries.find(ages.back());
            release(oldest->second);
            entries.erase(oldest);
            ages.pop_back();
        }
        std::optional<Entry> direct = directEntry(key);
        // The layout is made only when direct shaping gave no entry, and only then does the size
        // have to be read from it.
        Entry entry = direct ? std::move(*direct) : Entry{.layout = newLayout(key)};
        if (!direct) entry.size = extentsOf(entry.layout);
        ++made;
        if (sizes.size() >= kSizeCapacity) sizes.clear();
        sizes.emplace(key, entry.size);
        // The list gets a copy because the key itself is moved into the table at the end.
        ages.push_front(key);
        entry.age = ages.begin();
        entry.pass = pass;
        return entries.emplace(std::move(key), std::move(entry)).first->second;
    }
};

LabelLayoutCache::LabelLayoutCache(std::size_t capacity) : impl_(std::make_unique<Impl>(capacity)) {}
LabelLayoutCache::~LabelLayoutCache() = default;

// Created on first use and never destroyed, so it outlasts static objects that may still draw at
// exit. It has no lock, so callers must not use it from two threads at once.
LabelLayoutCache& LabelLayoutCache::shared() {
    static LabelLayoutCache* cache = new LabelLayoutCache();
    return *cache;
}

// The lock is held while use runs, so workers take turns. use must not call this function again,
// as the mutex is not recursive, and must not keep the reference after it returns.
void LabelLayoutCache::lendWorkerCache(const std::function<void(LabelLayoutCache&)>& use) {
    static auto* held = new std::pair<std::mutex, LabelLayoutCache>();
    const std::lock_guard lock(held->first);
    use(held->second);
}

CanvasSize LabelLayoutCache::measure(std::string_view text, double fontSize, int weight) {
    return impl_->measure(text, fontSize, weight);
}

// Asks Pango afresh each time and stores nothing, so its result does not depend on what the cache
// holds.
CanvasSize LabelLayoutCache::measureByLayout(std::string_view text, double fontSize, int weight) {
    return impl_->laidOutSize(layoutKey(text, fontSize, weight));
}

// x and y are the top-left corner of the text, not its baseline. The colour is whatever source the
// context has at the time.
void LabelLayoutCache::draw(cairo_t* cr, std::string_view text, double fontSize, int weight, double x, double y) {
    Impl::Entry& entry = impl_->find(text, fontSize, weight);
    // Glyphs are read at the first drawing, so labels that are only measured never pay for it.
    // Entries shaped directly already have theirs.
    if (!entry.glyphsRead) Impl::readGlyphs(entry);
    if (!entry.font) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, entry.layout);
        return;
    }
    // An empty text shaped directly has a font but nothing to show.
    if (entry.glyphs.empty()) return;
    cairo_save(cr);
    // The glyphs are placed from the label's corner, so moving the origin lets one list serve
    // every position. The save around it keeps the move and the font from the caller.
    cairo_translate(cr, x, y);
    cairo_set_scaled_font(cr, entry.font);
    cairo_show_glyphs(cr, entry.glyphs.data(), static_cast<int>(entry.glyphs.size()));
    cairo_restore(cr);
}

// Makes and drops a layout on each call and leaves the cache as it was.
void LabelLayoutCache::drawByLayout(cairo_t* cr, std::string_view text, double fontSize, int weight, double x,
                                    double y) {
    PangoLayout* layout = impl_->newLayout(layoutKey(text, fontSize, weight));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

bool LabelLayoutCache::drawChip(cairo_t* cr, const CanvasRect& rect, double radius, std::uint32_t color,
                                const CanvasStroke& outline) {
    return impl_->sprites.draw(cr, rect, radius, color, outline);
}

std::size_t LabelLayoutCache::layoutsMade() const { return impl_->made; }
// Labels drawn before this call count as an earlier paint's and may be evicted again without the
// cache growing.
void LabelLayoutCache::beginPaint() { ++impl_->pass; }
// Can be larger than the capacity asked for, since find() raises it, and it does not shrink again.
std::size_t LabelLayoutCache::capacity() const { return impl_->capacity; }
// Drops labels and their sizes. The chips, the fonts of each weight, the capacity reached and the
// count of layouts made all stay.
void LabelLayoutCache::clear() {
    for (auto& [key, entry] : impl_->entries) Impl::release(entry);
    impl_->entries.clear();
    impl_->ages.clear();
    impl_->sizes.clear();
}

std::size_t LabelLayoutCache::size() const { return impl_->entries.size(); }

CairoMeasurementCanvas::CairoMeasurementCanvas(cairo_t* cr) : CairoMeasurementCanvas(cr, LabelLayoutCache::shared()) {}
// One canvas stands for one paint. A second canvas on the same cache begins a new paint, and
// labels drawn through the first then look old to the cache.
CairoMeasurementCanvas::CairoMeasurementCanvas(cairo_t* cr, LabelLayoutCache& layouts) : cr_(cr), layouts_(layouts) {
    layouts_.beginPaint();
}

void CairoMeasurementCanvas::save() { cairo_save(cr_); }
void CairoMeasurementCanvas::restore() { cairo_restore(cr_); }
void CairoMeasurementCanvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void CairoMeasurementCanvas::rotate(double radians) { cairo_rotate(cr_, radians); }
void CairoMeasurementCanvas::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }

void CairoMeasurementCanvas::setColor(std::uint32_t color) { setSourceColor(cr_, color); }

void CairoMeasurementCanvas::setPath(const CanvasPath& path) {
    // Drops whatever path the context still holds, which would otherwise be filled or stroked
    // along with this one.
    cairo_new_path(cr_);
    for (const CanvasPath::Op& op : path.ops()) {
        const double* v = op.v;
        switch (op.verb) {
            case CanvasPath::Verb::moveTo: cairo_move_to(cr_, v[0], v[1]); break;
            case CanvasPath::Verb::lineTo: cairo_line_to(cr_, v[0], v[1]); break;
            case CanvasPath::Verb::curveTo: cairo_curve_to(cr_, v[0], v[1], v[2], v[3], v[4], v[5]); break;
            // cairo draws a straight line from the current point, if there is one, to the start of
            // the arc; a separate arc needs a moveTo to its start first.
            case CanvasPath::Verb::arc: cairo_arc(cr_, v[0], v[1], v[2], v[3], v[4]); break;
            case CanvasPath::Verb::arcNegative: cairo_arc_negative(cr_, v[0], v[1], v[2], v[3], v[4]); break;
            case CanvasPath::Verb::close: cairo_close_path(cr_); break;
        }
    }
}

void CairoMeasurementCanvas::fillPath(const CanvasPath& path, std::uint32_t color, CanvasFillRule rule) {
    setPath(path);
    // The rule stays in the context after the call, so each fill sets its own.
    cairo_set_fill_rule(cr_, rule == CanvasFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setColor(color);
    cairo_fill(cr_);
}

void CairoMeasurementCanvas::strokePath(const CanvasPath& path, const CanvasStroke& paint) {
    setPath(path);
    stroke(paint);
}

void CairoMeasurementCanvas::fillAndStrokePath(const CanvasPath& path, std::uint32_t color, const CanvasStroke& paint) {
    setPath(path);
    // Set again here because an earlier fillPath may have left the even-odd rule behind.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    setColor(color);
    cairo_fill_preserve(cr_);
    stroke(paint);
}

// Uses up the context's current path, so setPath or a preserving fill has to come first.
void CairoMeasurementCanvas::stroke(const CanvasStroke& stroke) {
    setColor(stroke.color);
    cairo_set_line_width(cr_, stroke.width);
    cairo_set_line_cap(cr_, cairoCap(stroke.cap));
    cairo_set_line_join(cr_, cairoJoin(stroke.join));
    // An empty dash list means a solid line to cairo.
    cairo_set_dash(cr_, stroke.dash.data(), static_cast<int>(stroke.dash.size()), stroke.dashOffset);
    cairo_stroke(cr_);
    // Dashes would otherwise carry over to strokes made directly on the same context.
    cairo_set_dash(cr_, nullptr, 0, 0);
}

void CairoMeasurementCanvas::fillAndStrokeRoundedRect(const CanvasRect& rect, double radius, std::uint32_t color,
                                                      const CanvasStroke& outline) {
    // When no sprite can stand for the chip, the base class draws it as a path at its exact
    // position, not moved to whole pixels.
    if (!layouts_.drawChip(cr_, rect, radius, color, outline)) {
        MeasurementCanvas::fillAndStrokeRoundedRect(rect, radius, color, outline);
    }
}

CanvasSize CairoMeasurementCanvas::measureText(std::string_view text, double fontSize, int weight) {
    return layouts_.measure(text, fontSize, weight);
}

// Centred across the box but placed at its top. In a box 100 wide from 20, a text 60 wide starts
// at 40; a text wider than the box sticks out equally on both sides, as nothing is clipped.
void CairoMeasurementCanvas::drawText(std::string_view text, const CanvasTextStyle& style, const CanvasRect& box) {
    const CanvasSize size = layouts_.measure(text, style.fontSize, style.weight);
    // Has to come before draw(), which shows the glyphs in the current source colour.
    setColor(style.color);
    layouts_.draw(cr_, text, style.fontSize, style.weight, box.left + (box.width() - size.width) / 2, box.top);
}

}  // namespace vondi

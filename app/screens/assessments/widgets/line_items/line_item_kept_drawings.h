#pragma once

// Small drawings kept by what decides their look, so a list drawn again copies
// the same few looks rather than drawing each afresh.

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace quillory {

// Where a context puts its user origin on the device: the device scale, and where the origin
// falls within a device pixel.
struct LineItemDevicePlace {
    double scale = 1;
    double phaseX = 0, phaseY = 0;
};

// None unless the context moves user units by a translation alone at a whole device scale:
// elsewhere a kept drawing copied would not land as a drawing made there.
inline std::optional<LineItemDevicePlace> lineItemDevicePlace(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0) return std::nullopt;
    cairo_surface_t* target = cairo_get_target(cr);
    double scale = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scale, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scale != scaleY || scale < 1 || scale != std::floor(scale)) return std::nullopt;
    const double x = matrix.x0 * scale + offsetX, y = matrix.y0 * scale + offsetY;
    return LineItemDevicePlace{scale, x - std::floor(x), y - std::floor(y)};
}

template <typename Key, typename Hash = std::hash<Key>>
class LineItemKeptDrawings {
public:
    // Past this many looks the kept ones start afresh.
    explicit LineItemKeptDrawings(std::size_t most) : most_(most) {}
    LineItemKeptDrawings(const LineItemKeptDrawings&) = delete;
    LineItemKeptDrawings& operator=(const LineItemKeptDrawings&) = delete;
    ~LineItemKeptDrawings() { clear(); }

    // The drawing kept for key; otherwise paint(cairo_t*) draws it onto a clear surface of that
    // size in device pixels, at that device scale, and it is kept.
    template <typename Paint>
    cairo_surface_t* drawing(const Key& key, int pixelsWide, int pixelsHigh, double scale, Paint&& paint) {
        if (auto it = drawn_.find(key); it != drawn_.end()) return it->second;
        if (drawn_.size() >= most_) clear();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_t* cr = cairo_create(surface);
        paint(cr);
        cairo_destroy(cr);
        return drawn_.emplace(key, surface).first->second;
    }
    // Every drawing whose key passes.
    template <typename Test>
    void forgetIf(Test&& test) {
        for (auto it = drawn_.begin(); it != drawn_.end();) {
            if (test(it->first)) {
                cairo_surface_destroy(it->second);
                it = drawn_.erase(it);
            } else {
                ++it;
            }
        }
    }
    void clear() {
        for (auto& [key, surface] : drawn_) cairo_surface_destroy(surface);
        drawn_.clear();
    }

private:
    std::size_t most_;
    std::unordered_map<Key, cairo_surface_t*, Hash> drawn_;
};

}  // namespace quillory

#pragma once

// Small drawings kept by what decides their look, so a list drawn again copies
// the same few looks rather than drawing each afresh.

#include <cairo.h>

#include <cstddef>
#include <unordered_map>

namespace quillory {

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

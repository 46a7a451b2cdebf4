#include "app/screens/assessments/widgets/svg_preview.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// The drawing's own size in pixels: its width and height, else its view box.
bool svgDrawingSize(RsvgHandle* handle, double& width, double& height) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength lengthW{}, lengthH{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lengthW, &hasHeight, &lengthH, &hasViewBox, &viewBox);
    if (!hasViewBox) return false;
    width = viewBox.width;
    height = viewBox.height;
    return true;
}

cairo_status_t appendSvgPngChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<vondi::Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<vondi::Bytes> svgPreviewPng(const vondi::Bytes& bytes, int maxSide) {
    if (bytes.empty() || maxSide <= 0) return std::nullopt;
    // The loader would inflate a compressed drawing without bound: a few
    // kilobytes can stand for gigabytes of markup.
    if (bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) return std::nullopt;
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GError* error = nullptr;
    // No base file: references other than inline data are refused by the loader.
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    if (!handle) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<vondi::Bytes> png;
    double width = 0, height = 0;
    if (svgDrawingSize(handle, width, height) && std::isfinite(width) && std::isfinite(height) && width > 0 &&
        height > 0) {
        const double scale = double(maxSide) / std::max(width, height);
        const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxSide);
        const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxSide);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, double(w), double(h)};
        const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
        g_clear_error(&error);
        cairo_destroy(cr);
        if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            vondi::Bytes out;
            if (cairo_surface_write_to_png_stream(surface, &appendSvgPngChunk, &out) == CAIRO_STATUS_SUCCESS && !out.empty())
                png = std::move(out);
        }
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return png;
}

}  // namespace quillory

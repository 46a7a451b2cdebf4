#include "app/screens/assessments/widgets/svg_preview.h"

#include <cairo.h>
#include <gio/gio.h>
#include <glib.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// What a drawing may hold for a preview. Laying out text is what takes the
// renderer long (a single run of 20,000 characters: over ten seconds, and the
// render cannot be interrupted), so its characters are counted, each <use> as
// one more copy of them; elements and the bytes themselves are bounded too.
constexpr std::size_t kMaxPreviewBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxPreviewTextBytes = 4096;
constexpr std::size_t kMaxPreviewElements = 50000;

bool startsWith(const vondi::Bytes& bytes, std::size_t at, std::string_view text) {
    return bytes.size() - at >= text.size() && std::equal(text.begin(), text.end(), bytes.begin() + at);
}

// One pass over the markup: no parse, no entity expansion, so it is as cheap
// as reading the bytes. Only what lies inside text elements is laid out as
// text. A declared entity could stand for any amount of it.
bool withinPreviewWork(const vondi::Bytes& bytes) {
    if (bytes.size() > kMaxPreviewBytes) return false;
    constexpr std::string_view kEntity = "<!ENTITY";
    if (std::search(bytes.begin(), bytes.end(), kEntity.begin(), kEntity.end(),
                    [](std::uint8_t a, char b) { return g_ascii_toupper(static_cast<char>(a)) == b; }) != bytes.end()) {
        return false;
    }
    std::size_t text = 0;
    std::size_t elements = 0;
    std::size_t uses = 0;
    int textDepth = 0;
    const std::size_t n = bytes.size();
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const auto found = std::search(bytes.begin() + from, bytes.end(), end.begin(), end.end());
        return found == bytes.end() ? n : static_cast<std::size_t>(found - bytes.begin()) + end.size();
    };
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<char>(bytes[i]);
        if (c != '<') {
            if (textDepth > 0 && !g_ascii_isspace(c)) ++text;
            ++i;
            continue;
        }
        if (startsWith(bytes, i, "<!--")) {
            i = skipPast(i, "-->");
            continue;
        }
        if (startsWith(bytes, i, "<![CDATA[")) {
            const std::size_t end = skipPast(i, "]]>");
            if (textDepth > 0) text += end - i;
            i = end;
            continue;
        }
        const bool closing = i + 1 < n && bytes[i + 1] == '/';
        std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < n && (g_ascii_isalnum(static_cast<char>(bytes[nameEnd])) || bytes[nameEnd] == ':' ||
                               bytes[nameEnd] == '_' || bytes[nameEnd] == '-' || bytes[nameEnd] == '.')) {
            if (bytes[nameEnd] == ':') nameStart = nameEnd + 1;
            ++nameEnd;
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes.data()) + nameStart, nameEnd - nameStart);
        // To the tag's end, over quoted attribute values that may hold ">".
        char quote = 0;
        bool selfClosing = false;
        std::size_t j = nameEnd;
        for (; j < n; ++j) {
            const auto t = static_cast<char>(bytes[j]);
            if (quote) {
                if (t == quote) quote = 0;
            } else if (t == '"' || t == '\'') {
                quote = t;
            } else if (t == '>') {
                selfClosing = j > 0 && bytes[j - 1] == '/';
                break;
            }
        }
        i = j < n ? j + 1 : n;
        if (name.empty()) continue;
        if (closing) {
            if (name == "text" && textDepth > 0) --textDepth;
            continue;
        }
        if (++elements > kMaxPreviewElements) return false;
        if (name == "use") ++uses;
        if (name == "text" && !selfClosing) ++textDepth;
    }
    return text * (uses + 1) <= kMaxPreviewTextBytes;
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
    if (!withinPreviewWork(bytes)) return std::nullopt;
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

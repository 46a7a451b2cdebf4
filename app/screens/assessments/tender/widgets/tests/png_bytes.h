#pragma once

// The PNG encoding of a cairo image surface, for pictures made in tests and demos.

#include "vondi_common/api/http_response.h"

#include <cairo.h>

namespace quillory::navigator_testing {

inline vondi::Bytes pngBytesOf(cairo_surface_t* surface) {
    vondi::Bytes out;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<vondi::Bytes*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

}  // namespace quillory::navigator_testing

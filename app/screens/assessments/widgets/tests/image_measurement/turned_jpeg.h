#pragma once

// JPEG bytes for tests, the demo and the bench: a picture with an EXIF
// orientation tag (a photo stored turned), or one plain colour.

#include "vondi_common/api/http_response.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

namespace image_measurement_testing {

// The pixbuf encoded as JPEG, with an APP1 segment holding one orientation
// tag (1 to 8) in a big-endian TIFF block.
inline std::string jpegWithOrientation(GdkPixbuf* pixbuf, int orientation, const char* quality = "95") {
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", quality, nullptr);
    std::string jpeg(buffer, size);
    g_free(buffer);
    const std::string tiff = std::string("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                             std::string(1, char(orientation)) + std::string(6, '\0');
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    const std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// A JPEG of width x height in one colour (0xRRGGBBAA).
inline std::shared_ptr<const vondi::Bytes> plainJpeg(int width, int height, guint32 rgba, const char* quality) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", quality, nullptr);
    g_object_unref(pixbuf);
    auto out = std::make_shared<const vondi::Bytes>(reinterpret_cast<unsigned char*>(buffer),
                                                    reinterpret_cast<unsigned char*>(buffer) + size);
    g_free(buffer);
    return out;
}

}  // namespace image_measurement_testing

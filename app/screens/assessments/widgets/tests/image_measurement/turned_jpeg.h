#pragma once

// JPEG bytes of a picture with an EXIF orientation tag, for tests and demos
// of photos stored turned.

#include <gdk-pixbuf/gdk-pixbuf.h>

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

}  // namespace image_measurement_testing

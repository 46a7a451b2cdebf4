/*
 * Draws a sample picture pixel by pixel and returns it as encoded bytes, and wraps an id, name and
 * storage key as a viewer item. The key is the link between the two: a demo stores the bytes under
 * it, and the item's viewer asks for it.
 */
#pragma once

// What the viewers' demos store: a picture of a roof and an entry for a stored object.

#include "app/screens/files/file_viewer_item.h"
#include "vondi_common/models/assessment_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <memory>
#include <string>

namespace viewer_demo {

// A picture with sky, roof and a few marks, saved in format.
inline std::string picture(int width, int height, const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // Rows may be padded, so a row's start is found by stride and not by width times 3.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            const double fy = static_cast<double>(y) / height;
            const double fx = static_cast<double>(x) / width;
            // The roof's edge is lowest at the sides: in a 1000-pixel-high picture it starts below
            // row 350 in the middle and below row 475 at the left.
            const bool roof = fy > 0.35 + 0.25 * std::abs(fx - 0.5);
            const bool tile = roof && (static_cast<int>(fy * 40) % 2 == 0) != (static_cast<int>(fx * 30) % 2 == 0);
            p[0] = static_cast<guchar>(roof ? (tile ? 150 : 120) : 90 + 100 * fy);
            p[1] = static_cast<guchar>(roof ? (tile ? 70 : 55) : 150 + 80 * fy);
            p[2] = static_cast<guchar>(roof ? 50 : 230);
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, format, nullptr, nullptr);
    // Encoded bytes can contain zeros, so the length is passed explicitly.
    std::string out(buffer, length);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

inline quillory::FileViewerItem stored(const std::string& id, const std::string& name, const std::string& key) {
    return quillory::FileViewerItem::fromAssessmentFile(
        std::make_shared<vondi::AssessmentFile>(id, name, vondi::S3Object("s-" + id, "demo-bucket", key)));
}

}  // namespace viewer_demo

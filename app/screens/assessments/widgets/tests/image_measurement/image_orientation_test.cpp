// Photos stored turned, with an EXIF orientation: the decoder and the size
// reader both give the upright picture, so marks drawn on it stay put.
#include "engine/ui/image_loader.h"
#include "app/screens/assessments/widgets/tests/image_measurement/turned_jpeg.h"
#include "vondi_common/kit_utils/image_codec.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A 32 x 16 JPEG, red in its stored top-left 8 x 8 block and blue elsewhere,
// tagged with the orientation.
std::string turnedJpeg(int orientation) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 16);
    gdk_pixbuf_fill(pixbuf, 0x0000FFFF);
    GdkPixbuf* corner = gdk_pixbuf_new_subpixbuf(pixbuf, 0, 0, 8, 8);
    gdk_pixbuf_fill(corner, 0xFF0000FF);
    g_object_unref(corner);
    std::string jpeg = image_measurement_testing::jpegWithOrientation(pixbuf, orientation);
    g_object_unref(pixbuf);
    return jpeg;
}

bool redAt(GdkPixbuf* pixbuf, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return p[0] > 180 && p[2] < 80;
}

}  // namespace

TEST(ImageOrientation, EveryOrientationComesOutUpright) {
    struct Case {
        int orientation;
        int width, height;
        // Where the stored top-left corner lies in the upright picture.
        bool right, bottom;
    };
    const std::vector<Case> cases = {
        {1, 32, 16, false, false}, {2, 32, 16, true, false}, {3, 32, 16, true, true}, {4, 32, 16, false, true},
        {5, 16, 32, false, false}, {6, 16, 32, true, false}, {7, 16, 32, true, true}, {8, 16, 32, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string bytes = turnedJpeg(c.orientation);
        EXPECT_EQ(engine::ui::imageOrientation(bytes), c.orientation);
        EXPECT_EQ(vondi::image_codec::declaredImageSize(bytes), (std::pair{c.width, c.height}));
        engine::ui::DecodedImage image = engine::ui::decodeImage(bytes);
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const int x = c.right ? c.width - 2 : 1, y = c.bottom ? c.height - 2 : 1;
        EXPECT_TRUE(redAt(image.pixbuf(), x, y));
        EXPECT_FALSE(redAt(image.pixbuf(), c.right ? 1 : c.width - 2, c.bottom ? 1 : c.height - 2));
        // A chooser sees the upright sides.
        engine::ui::DecodedImage half = engine::ui::decodeImage(bytes, [&](int w, int h) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            return std::pair{w / 2, h / 2};
        });
        EXPECT_EQ(half.width(), c.width / 2);
        EXPECT_EQ(half.height(), c.height / 2);
    }
    EXPECT_EQ(engine::ui::imageOrientation("not a picture"), 1);
}

// The EXIF block is outside input: a little-endian block reads the same, and a
// damaged or cut one reads as upright without reading past its segment.
TEST(ImageOrientation, DamagedExifBlocksReadAsUpright) {
    const std::string good = turnedJpeg(6);
    const std::size_t tiff = 2 + 4 + 6;  // SOI, APP1 marker and length, "Exif\0\0"
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
        int orientation;
    };
    const std::vector<Case> cases = {
        {"little-endian", tiff,
         std::string("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0", 20), 6},
        {"unknown byte order", tiff, "XX", 1},
        {"directory past the block", tiff + 4, std::string("\xFF\xFF\xFF\xF0", 4), 1},
        {"directory at the block's end", tiff + 4, std::string("\0\0\0\x1A", 4), 1},
        {"more entries than the block holds", tiff + 8, std::string("\xFF\xFF\x01\x13", 4), 1},
        {"orientation out of range", tiff + 8 + 2 + 8, std::string("\0\x09", 2), 1},
        {"segment longer than the file", 4, std::string("\xFF\xFF", 2), 1},
        {"segment length below two", 4, std::string("\0\x01", 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(engine::ui::imageOrientation(bytes), c.orientation);
    }
    // Cut anywhere inside the block: upright, and only the decoder's own error.
    const std::size_t blockEnd = 4 + ((std::size_t(std::uint8_t(good[4])) << 8) | std::uint8_t(good[5]));
    for (std::size_t size = 0; size < blockEnd; ++size) {
        const std::string cut = good.substr(0, size);
        EXPECT_EQ(engine::ui::imageOrientation(std::string_view(cut)), 1) << size;
        EXPECT_EQ(vondi::image_codec::declaredImageSize(cut), std::nullopt) << size;
    }
}

// Photo summaries and compression on images generated here: sizes after
// shrinking, the tags a summary keeps, the scores and the pixel cap.
#include "engine/ui/image_loader.h"
#include "testing/loop.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/kit_utils/image_compression.h"
#include "vondi_common/kit_utils/image_metadata.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vondi;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A gradient, with pseudo-random noise of the given amplitude so JPEGs get big.
GdkPixbuf* makePixbuf(int width, int height, int noise = 0) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            for (int c = 0; c < 3; ++c) {
                int value = (x * 255 / width + y * 255 / height + c * 60) % 256;
                if (noise > 0) {
                    seed = seed * 1664525u + 1013904223u;
                    value = std::clamp(value + static_cast<int>(seed >> 24) % noise - noise / 2, 0, 255);
                }
                p[c] = static_cast<guchar>(value);
            }
        }
    }
    return pixbuf;
}

Bytes encode(int width, int height, const char* type, int noise = 0) {
    GdkPixbuf* pixbuf = makePixbuf(width, height, noise);
    gchar* buffer = nullptr;
    gsize length = 0;
    if (std::strcmp(type, "jpeg") == 0) {
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, nullptr, "quality", "90", nullptr);
    } else {
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, nullptr, nullptr);
    }
    g_object_unref(pixbuf);
    Bytes out(buffer, buffer + length);
    g_free(buffer);
    return out;
}

// Inserts JPEG segments (marker, then data) right after the start-of-image marker.
Bytes insertSegment(const Bytes& jpeg, std::uint8_t marker, const Bytes& data) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t length = data.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)});
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Comment segments up to exactly size bytes.
Bytes padJpegTo(Bytes jpeg, std::size_t size) {
    while (jpeg.size() < size) {
        const std::size_t missing = size - jpeg.size();
        const std::size_t data = std::min<std::size_t>(65533, missing < 4 ? 0 : missing - 4);
        if (missing < 4) {
            // Too little room for a segment: lengthen the last one.
            jpeg.insert(jpeg.begin() + 6, missing, 0x20);
            const std::size_t length = (std::size_t(jpeg[4]) << 8 | jpeg[5]) + missing;
            jpeg[4] = static_cast<std::uint8_t>(length >> 8);
            jpeg[5] = static_cast<std::uint8_t>(length & 0xFF);
            break;
        }
        jpeg = insertSegment(jpeg, 0xFE, Bytes(data, 0x20));
    }
    return jpeg;
}

struct TagToWrite {
    ExifIfd ifd;
    ExifTag tag;
    ExifFormat format;
    std::string ascii{};
    ExifRational rational{};
};

Bytes exifBlock(const std::vector<TagToWrite>& tags) {
    ExifData* data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    ExifMem* mem = exif_mem_new_default();
    for (const auto& tag : tags) {
        ExifEntry* entry = exif_entry_new();
        entry->tag = tag.tag;
        entry->format = tag.format;
        if (tag.format == EXIF_FORMAT_ASCII) {
            entry->components = tag.ascii.size() + 1;
            entry->size = static_cast<unsigned>(entry->components);
            entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
            std::memcpy(entry->data, tag.ascii.c_str(), entry->size);
        } else {
            entry->components = 1;
            entry->size = 8;
            entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
            exif_set_rational(entry->data, EXIF_BYTE_ORDER_INTEL, tag.rational);
        }
        exif_content_add_entry(data->ifd[tag.ifd], entry);
        exif_entry_unref(entry);
    }
    unsigned char* saved = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data, &saved, &length);
    Bytes out(saved, saved + length);
    free(saved);
    exif_mem_unref(mem);
    exif_data_unref(data);
    return out;
}

const std::vector<TagToWrite> kCameraTags{
    {EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, "Quillcam"},
    {EXIF_IFD_0, EXIF_TAG_MODEL, EXIF_FORMAT_ASCII, "Q1"},
    {EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, EXIF_FORMAT_RATIONAL, {}, {28, 10}},
    {EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, EXIF_FORMAT_RATIONAL, {}, {9, 2}},
    {EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, {}, {41, 1}},
    {EXIF_IFD_1, EXIF_TAG_X_RESOLUTION, EXIF_FORMAT_RATIONAL, {}, {72, 1}},
};

std::string summaryOf(Bytes bytes) {
    return testing_support::runUntilComplete(ExifMetadataExtractor::extractImageMetadata(std::move(bytes)),
                                             std::chrono::seconds(60));
}

Bytes compressed(Bytes bytes) {
    return testing_support::runUntilComplete(ImageCompressionUtils::compressImage(std::move(bytes)),
                                             std::chrono::seconds(60));
}

std::pair<int, int> sizeOf(const Bytes& bytes) {
    auto image = engine::ui::decodeImage(image_codec::bytesView(bytes));
    return {image.width(), image.height()};
}

std::string lineOf(const std::string& summary, const std::string& prefix) {
    const auto at = summary.find("\n" + prefix);
    if (at == std::string::npos) return {};
    return summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
}

// A baseline JPEG whose frame header declares another size than its data has.
Bytes withDeclaredSize(Bytes jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

}  // namespace

TEST(ImageMetadata, LargePhotosAreShrunkBeforeTheSummary) {
    struct Case {
        int width, height;
        const char* imageSize;
    };
    for (const Case& c : {Case{4000, 3000, "Image size: 960x720"}, Case{4000, 2000, "Image size: 1280x640"}}) {
        const Bytes photo = padJpegTo(encode(c.width, c.height, "jpeg"), 6 * 1024 * 1024);
        ASSERT_EQ(photo.size(), 6u * 1024 * 1024);
        const std::string summary = summaryOf(photo);
        EXPECT_EQ(lineOf(summary, "Image size"), c.imageSize) << summary;
        EXPECT_EQ(lineOf(summary, "MIME type"), "MIME type: image/jpeg");
        EXPECT_EQ(lineOf(summary, "Mode"), "Mode: RGB");
        // The size is the shrunk JPEG's, not the input's.
        const std::string size = lineOf("\n" + summary, "File size: ");
        const auto bytes = std::stoul(size.substr(std::strlen("File size: ")));
        EXPECT_LT(bytes, 1024u * 1024) << size;
    }
}

TEST(ImageMetadata, SummaryKeepsCameraTagsAndNeverLocationOrThumbnail) {
    const Bytes photo = insertSegment(encode(64, 48, "jpeg"), 0xE1, exifBlock(kCameraTags));
    EXPECT_EQ(summaryOf(photo), "Filename: uploaded_image.jpg\n"
                                "File size: " + std::to_string(photo.size()) + " bytes\n"
                                "MIME type: image/jpeg\n"
                                "Image size: 64x48\n"
                                "Mode: RGB\n"
                                "\n"
                                "EXIF data:\n"
                                "FNumber: F2.8\n"
                                "FocalLength: 4.5 mm\n"
                                "Make: Quillcam\n"
                                "Model: Q1\n");
    // The reader itself sees every group, rationals as stored.
    const ExifTagMap tags = image_codec::readExifTags(image_codec::bytesView(photo));
    EXPECT_EQ(tags.at("EXIF FNumber"), "28/10");
    EXPECT_EQ(tags.at("GPS GPSLatitude"), "41/1");
    EXPECT_EQ(tags.at("Thumbnail XResolution"), "72/1");
}

TEST(ImageMetadata, UndecodableBytesKeepTheirExifTags) {
    Bytes broken = insertSegment(Bytes{0xFF, 0xD8}, 0xE1, exifBlock({kCameraTags[0], kCameraTags[2]}));
    broken.insert(broken.end(), 5000, 0x42);
    const std::string summary = summaryOf(broken);
    EXPECT_EQ(summary, "Filename: uploaded_image.jpg\n"
                       "File size: " + std::to_string(broken.size()) + " bytes\n"
                       "MIME type: image/jpeg\n"
                       "Image size: 0x0\n"
                       "Mode: Unknown\n"
                       "\n"
                       "EXIF data:\n"
                       "FNumber: F2.8\n"
                       "Make: Quillcam\n");
    EXPECT_EQ(summaryOf(Bytes{'a', 'b', 'c'}), "Filename: uploaded_image.jpg\nFile size: 3 bytes\nMIME type: image/unknown\n"
                                               "Image size: 0x0\nMode: Unknown\n\nEXIF data: Not available\n");
}

TEST(ImageMetadata, TagLinesAndFractions) {
    struct Case {
        ExifTagMap tags;
        std::string lines;
    };
    const std::vector<Case> cases{
        {{{"EXIF FNumber", "28/10"}}, "FNumber: F2.8\n"},
        {{{"EXIF FNumber", "0/0"}}, "FNumber: F0/0\n"},
        {{{"EXIF FNumber", "1/2/3"}}, "FNumber: F1/2/3\n"},
        {{{"EXIF FNumber", "2.8"}}, "FNumber: F2.8\n"},
        {{{"EXIF FocalLength", "9/2"}}, "FocalLength: 4.5 mm\n"},
        {{{"EXIF FocalLength", "x/2"}}, "FocalLength: x/2 mm\n"},
        {{{"EXIF ExposureTime", "1/125"}}, "ExposureTime: 1/125\n"},
        // Unlisted EXIF and Image keys keep their key; sorted by output name.
        {{{"Image Make", "M"}, {"EXIF ColorSpace", "sRGB"}, {"Image Artist", "A"}},
         "EXIF ColorSpace: sRGB\nImage Artist: A\nMake: M\n"},
        // A line break in a value cannot start a line of its own.
        {{{"Image Make", "Q\r\nGPS GPSLatitude: 41/1"}}, "Make: Q  GPS GPSLatitude: 41/1\n"},
        // Only location, thumbnail and other groups: the heading and no line.
        {{{"GPS GPSLatitude", "41/1"}, {"Thumbnail Compression", "JPEG"}, {"Interoperability InteroperabilityIndex", "R98"},
          {"MakerNote Mode", "x"}},
         ""},
    };
    for (const auto& c : cases) {
        const std::string text = image_metadata::formatMetadataString(c.tags, 10, 1, 2, "image/png", "RGB");
        EXPECT_EQ(text, "Filename: uploaded_image.jpg\nFile size: 10 bytes\nMIME type: image/png\nImage size: 1x2\n"
                        "Mode: RGB\n\nEXIF data:\n" + c.lines);
    }
    EXPECT_EQ(image_metadata::formatErrorMetadata(7, "boom"),
              "Filename: uploaded_image.jpg\nFile size: 7 bytes\nMIME type: image/unknown\nImage size: Unknown\n"
              "Mode: Unknown\n\nEXIF data: Not available\nError: boom\n");
}

TEST(ImageMetadata, ExifScores) {
    const ExifTagMap basics{{"Image Make", "m"}, {"Image Model", "q"}, {"Image DateTime", "d"}};
    struct Case {
        ExifTagMap tags;
        bool minimal;
        double completeness;
    };
    const std::vector<Case> cases{
        {{}, true, 0.0},
        {{{"Image Make", "m"}, {"Image Model", "q"}}, true, 2.0 / 7},
        {{{"Image Make", "m"}, {"Image Model", "q"}, {"EXIF FNumber", "28/10"}}, false, 3.0 / 7},
        {{{"Image Make", "m"}, {"EXIF FNumber", "28/10"}, {"EXIF FocalLength", "4"}}, true, 3.0 / 7},
        {basics, true, 3.0 / 7},
        {{{"Image Make", "m"}, {"Image DateTime", "d"}, {"EXIF EXIF ISOSpeedRatings", "100"}}, false, 2.0 / 7},
        {{{"GPS GPSLatitude", "1/1"}}, true, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExifMetadataExtractor::hasMinimalExifData(c.tags), c.minimal) << c.tags.size();
        EXPECT_DOUBLE_EQ(ExifMetadataExtractor::analyzeExifCompleteness(c.tags), c.completeness) << c.tags.size();
    }
}

TEST(ImageCompression, LargeImagesBecomeSmallerJpegs) {
    // 2000 x 1000 noise: a PNG well above the byte limit.
    const Bytes png = encode(2000, 1000, "png", 200);
    ASSERT_GT(png.size(), kImageCompressionConfig.maxSizeBytes);
    const Bytes fromPng = compressed(png);
    EXPECT_EQ(sizeOf(fromPng), (std::pair{1920, 960}));
    EXPECT_EQ(ImageCompressionUtils::detectImageFormat(image_codec::bytesView(fromPng)), "jpeg");
    EXPECT_EQ(ImageCompressionUtils::getMimeType("jpeg"), "image/jpeg");

    const Bytes square = padJpegTo(encode(1500, 1500, "jpeg"), 3'072'000);
    ASSERT_EQ(square.size(), 3'072'000u);
    EXPECT_EQ(sizeOf(compressed(square)), (std::pair{949, 949}));

    const Bytes tall = padJpegTo(encode(1000, 2500, "jpeg"), 2'000'000);
    EXPECT_EQ(sizeOf(compressed(tall)), (std::pair{768, 1920}));

    // At the byte limit nothing changes; undecodable bytes come back as they are.
    const Bytes atLimit = padJpegTo(encode(3000, 100, "jpeg"), kImageCompressionConfig.maxSizeBytes);
    EXPECT_EQ(compressed(atLimit), atLimit);
    const Bytes noise(2'000'000, 0x33);
    EXPECT_EQ(compressed(noise), noise);
}

TEST(ImageMetadata, WebpDecodesThroughThePixbufLoader) {
    const Bytes webp = encode(64, 48, "webp");
    ASSERT_FALSE(webp.empty()) << "no WebP loader for gdk-pixbuf";
    EXPECT_EQ(ImageCompressionUtils::detectImageFormat(image_codec::bytesView(webp)), "webp");
    const std::string summary = summaryOf(webp);
    EXPECT_EQ(lineOf(summary, "Image size"), "Image size: 64x48");
    EXPECT_EQ(lineOf(summary, "MIME type"), "MIME type: image/unknown");
}

TEST(ImageCompression, FormatsAndMimeTypes) {
    struct Case {
        Bytes bytes;
        const char* format;
        const char* summaryMime;
    };
    const std::vector<Case> cases{
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png", "image/png"},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, "jpeg", "image/jpeg"},
        {{0xFF, 0xD8, 0x00, 0x00, 0, 0, 0, 0}, "jpeg", "image/jpeg"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, "webp", "image/unknown"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, "jpeg", "image/unknown"},
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "gif", "image/gif"},
        {{'G', 'I', 'F', '8', '9', 'a'}, "jpeg", "image/gif"},
        {{0x89, 'P', 'N', 'G'}, "jpeg", "image/unknown"},
        {{0xFF, 0xD8, 0xFF}, "jpeg", "image/unknown"},
        {{}, "jpeg", "image/unknown"},
    };
    for (const auto& c : cases) {
        const auto view = image_codec::bytesView(c.bytes);
        EXPECT_EQ(ImageCompressionUtils::detectImageFormat(view), c.format) << c.bytes.size();
        EXPECT_EQ(image_metadata::detectMimeType(view), c.summaryMime) << c.bytes.size();
    }
    for (const auto& [format, mime] : std::vector<std::pair<std::string, std::string>>{
             {"PNG", "image/png"}, {"gif", "image/gif"}, {"WebP", "image/webp"}, {"jpg", "image/jpeg"},
             {"heic", "image/jpeg"}, {"", "image/jpeg"}}) {
        EXPECT_EQ(ImageCompressionUtils::getMimeType(format), mime) << format;
    }
}

TEST(ImagePixelCap, ADeclaredSizeAboveTheCapIsNeverDecoded) {
    // The same truncated data: under the cap the decoder gives an image of
    // the declared size; above it, the summary has none and compression
    // returns the input.
    const Bytes small = encode(64, 64, "jpeg");
    const Bytes under = withDeclaredSize(small, 2000, 2000);
    EXPECT_EQ(lineOf(summaryOf(under), "Image size"), "Image size: 2000x2000");

    const Bytes over = withDeclaredSize(small, 20000, 20000);
    const std::string summary = summaryOf(over);
    EXPECT_EQ(lineOf(summary, "Image size"), "Image size: 0x0");
    EXPECT_EQ(lineOf(summary, "Mode"), "Mode: Unknown");

    const Bytes overPadded = padJpegTo(over, 2'000'000);
    EXPECT_EQ(compressed(overPadded), overPadded);
    const Bytes overLarge = padJpegTo(over, 6 * 1024 * 1024);
    EXPECT_EQ(lineOf(summaryOf(overLarge), "Image size"), "Image size: 0x0");
}

TEST(ImagePixelCap, TheDeclaredSizeIsReadBeforeAnyPixel) {
    const Bytes small = encode(64, 64, "jpeg");
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<std::pair<int, int>> declared;
    } cases[] = {
        {"jpeg", small, std::pair{64, 64}},
        {"png", encode(300, 200, "png"), std::pair{300, 200}},
        {"above the cap", withDeclaredSize(small, 20000, 20000), std::pair{20000, 20000}},
        {"not an image", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_codec::declaredImageSize(image_codec::bytesView(c.bytes)), c.declared) << c.name;
    }
    // A few KiB declaring 25 million pixels is decoded off the UI thread, with
    // the same summary as any other image under the cap.
    EXPECT_EQ(lineOf(summaryOf(withDeclaredSize(small, 5000, 5000)), "Image size"), "Image size: 5000x5000");
}

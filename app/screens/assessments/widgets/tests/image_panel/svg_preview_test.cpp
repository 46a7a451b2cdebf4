// Previews of dropped drawings: the size they are drawn at, what counts as no
// preview, and that nothing outside the bytes is ever loaded.
#include "app/screens/assessments/widgets/svg_preview.h"

#include "testing/fake_backend.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillory {
namespace {

using testing_support::Reply;

// Feeds small SVG documents, built as strings, to svgPreviewPng and checks what comes back: an
// empty result, or a PNG that is decoded again so its width, height and centre pixel can be
// compared. Helpers turn text into bytes, compress it and decode the PNG, and the tests build on
// them. The tests cover sizing and broken input, drawings refused for the work they would cost,
// and references that lead outside the bytes. The last one also needs a real file, a changed
// working directory and a fake server that records requests.
vondi::Bytes bytesOf(const std::string& text) { return vondi::Bytes(text.begin(), text.end()); }

// Stays 0 by 0 when the bytes do not decode, so a bad PNG shows up as a size mismatch in the
// caller's expectations.
struct Picture {
    int width = 0, height = 0;
    guint32 centre = 0;  // 0xRRGGBBAA
};

Picture decoded(const vondi::Bytes& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    Picture picture;
    // The pixbuf belongs to the loader, so everything needed from it is copied out before the
    // loader is released.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        picture.width = gdk_pixbuf_get_width(pixbuf);
        picture.height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        // Rows may be padded, so the row offset uses the rowstride and not width times channels.
        // For a 384 by 192 picture this lands on row 96, column 192.
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + (picture.height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                          (picture.width / 2) * channels;
        // The casts come before the shifts because a byte of 128 or more shifted left by 24 does
        // not fit a signed int. A picture without an alpha channel counts as opaque, so red reads
        // as 0xFF0000FF either way.
        picture.centre = (guint32(p[0]) << 24) | (guint32(p[1]) << 16) | (guint32(p[2]) << 8) |
                         (channels == 4 ? p[3] : 0xFF);
    }
    g_object_unref(loader);
    return picture;
}

vondi::Bytes gzipped(const std::string& text) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    GOutputStream* out = g_converter_output_stream_new(memory, G_CONVERTER(compressor));
    g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
    // Closing makes the converter write out what it still holds, including the end of the gzip
    // data; reading the memory stream before this would give a truncated result.
    g_output_stream_close(out, nullptr, nullptr);
    const auto* data = static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory)));
    // The buffer is owned by the memory stream, so it is copied before the streams are released.
    vondi::Bytes bytes(data, data + g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory)));
    g_object_unref(out);
    g_object_unref(memory);
    g_object_unref(compressor);
    return bytes;
}

TEST(SvgPreview, DrawingsFitTheTileAndBrokenOnesGiveNone) {
    struct Row {
        const char* name;
        std::string svg;
        // Bound on the longer side, with the proportions kept: 20 by 10 grows to 384 by 192, and
        // 4000 by 8000 is scaled by 0.048 to 192 by 384.
        int maxSide;
        int width, height;  // 0: no preview
        guint32 centre;
    };
    // Percentages resolve against the drawing's own viewport, so the same rectangle covers the
    // centre whether the size comes from width and height or from a view box.
    const std::string red = R"(<rect width="100%" height="100%" fill="#ff0000"/>)";
    const std::vector<Row> rows = {
        {"width and height, drawn up to the side",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)" + red + "</svg>", 384, 384, 192, 0xFF0000FF},
        {"a large drawing comes down to the side",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="8000">)" + red + "</svg>", 384, 192, 384,
         0xFF0000FF},
        {"a view box alone",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 30">)" + red + "</svg>", 96, 96, 96, 0xFF0000FF},
        {"a huge declared size stays within the side",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000000" height="50000000">)" + red + "</svg>", 384, 384, 192,
         0xFF0000FF},
        {"cut off", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect)", 384, 0, 0, 0},
        {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg">)" + red + "</svg>", 384, 0, 0, 0},
        {"a zero size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10">)" + red + "</svg>", 384, 0, 0, 0},
        {"not a drawing", "\x89PNG\r\n\x1a\nnot really", 384, 0, 0, 0},
        {"nothing", "", 384, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto png = svgPreviewPng(bytesOf(row.svg), row.maxSide);
        if (row.width == 0) {
            EXPECT_FALSE(png.has_value());
            continue;
        }
        ASSERT_TRUE(png.has_value());
        const Picture picture = decoded(*png);
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
        EXPECT_EQ(picture.centre, row.centre);
    }
    // A compressed drawing is never inflated, however small it is.
    const std::string small = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)" + red + "</svg>";
    // The same drawing uncompressed must work first; otherwise the refusal below could come from
    // the drawing and not from the compression.
    EXPECT_TRUE(svgPreviewPng(bytesOf(small), 96).has_value());
    EXPECT_FALSE(svgPreviewPng(gzipped(small), 96).has_value());
}

// A render cannot be interrupted, and text is what makes one long (a run of
// 20,000 characters takes over ten seconds): a drawing that would hold the
// worker gets no preview, and the work it is refused for is counted, not timed.
TEST(SvgPreview, DrawingsThatWouldHoldTheWorkerGetNone) {
    const std::string head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">)";
    const std::string shape = R"(<rect width="40" height="30" fill="#3366aa"/>)";
    // Repeats a 12-character phrase until at least count characters are reached, so the length can
    // overshoot: 100 gives 108, 200 gives 204, and 6000 is exact.
    const auto words = [](std::size_t count) {
        std::string out;
        while (out.size() < count) out += "lorem ipsum ";
        return out;
    };
    // Each of these spreads the load over many small pieces: 60 texts of 108 characters make 6480,
    // 3000 spans of two make 6000, and 40 uses of a 204-character text draw 8160. No single piece
    // is long, so a check on one element at a time would let them through.
    std::string manyTexts, manyUses, manyShapes, tspans;
    for (int i = 0; i < 60; ++i) manyTexts += "<text y=\"10\">" + words(100) + "</text>";
    for (int i = 0; i < 40; ++i) manyUses += R"(<use href="#t" x=")" + std::to_string(i) + R"("/>)";
    for (int i = 0; i < 50001; ++i) manyShapes += "<rect width='1' height='1'/>";
    for (int i = 0; i < 3000; ++i) tspans += "<tspan>ab</tspan>";
    // Accepted rows sit beside refused ones to show what counts: 9000 characters in a description
    // are fine because they are not drawn, while 6000 in a text are not. The entity row is refused
    // although it expands to only ten characters, and the prefixed text element must be recognised
    // like a plain one.
    const struct {
        const char* what;
        std::string svg;
        bool previewed;
    } rows[] = {
        {"a label", head + shape + "<text y=\"10\">Plan A</text></svg>", true},
        {"a long stylesheet and a description", head + "<style>" + std::string(20000, 'a') + "{fill:red}</style><desc>" +
                                                    words(9000) + "</desc>" + shape + "</svg>", true},
        {"one long text", head + shape + "<text y=\"10\">" + words(6000) + "</text></svg>", false},
        {"many texts", head + shape + manyTexts + "</svg>", false},
        {"text in many spans", head + shape + "<svg:text xmlns:svg='http://www.w3.org/2000/svg'>" + tspans +
                                   "</svg:text></svg>", false},
        {"text inside character data", head + shape + "<text><![CDATA[" + words(6000) + "]]></text></svg>", false},
        {"a short text used many times", head + "<defs><text id=\"t\">" + words(200) + "</text></defs>" + manyUses +
                                             "</svg>", false},
        {"a declared entity", "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">]>" + head + shape + "<text>&a;</text></svg>",
         false},
        {"very many elements", head + manyShapes + "</svg>", false},
        {"a '>' inside an attribute", head + R"(<rect width="40" height="30" fill="#3366aa" data-x="a>b"/></svg>)", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(svgPreviewPng(bytesOf(row.svg), 96).has_value(), row.previewed) << row.what;
    }
}

// A drawing that points at a photo on disk (absolute and relative) and on a
// server: the reference is never followed, the rest is still drawn.
TEST(SvgPreview, ReferencesOutsideTheBytesAreNeverLoaded) {
    gchar* made = g_dir_make_tmp("svg-preview-XXXXXX", nullptr);
    const std::string dir = made;
    g_free(made);
    // Green is the telltale colour: the drawings below paint blue underneath, so a photo that got
    // loaded would turn the centre green.
    GdkPixbuf* green = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 8);
    gdk_pixbuf_fill(green, 0x00ff00ff);
    const std::string photo = dir + "/green.png";
    gdk_pixbuf_save(green, photo.c_str(), "png", nullptr, nullptr);
    g_object_unref(green);

    testing_support::FakeBackend backend;
    // The reply is not an image, so a followed remote link would not change the colour; it is
    // caught by the request list checked at the end.
    backend.on("GET", "/green.png", Reply::json(200, vondi::Json::object()));
    const std::string remote = backend.baseUrl() + "/green.png";
    const auto started = std::filesystem::current_path();
    // Makes the bare name green.png point at a file that exists. Without this the relative case
    // would pass merely because nothing was found.
    std::filesystem::current_path(dir);

    // The explicit std::string keeps all the list elements one type, which the loop needs to
    // deduce the list. Each address is tried as an xlink:href, a plain href and a stylesheet
    // import.
    for (const std::string& href : {"file://" + photo, photo, std::string("green.png"), remote}) {
        SCOPED_TRACE(href);
        const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)"
                                R"(<rect width="10" height="10" fill="#0000ff"/>)"
                                R"(<image width="10" height="10" xlink:href=")" + href + R"("/>)"
                                R"(<image width="10" height="10" href=")" + href + R"("/>)"
                                R"(<style>@import url(")" + href + R"(");</style></svg>)";
        const auto png = svgPreviewPng(bytesOf(svg), 40);
        ASSERT_TRUE(png.has_value());
        // Opaque blue means the rectangle was drawn and neither image covered it.
        EXPECT_EQ(decoded(*png).centre, 0x0000FFFFu);
    }
    // Inline data is part of the bytes and is drawn.
    const std::string inlined =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><image width="10" height="10" href="data:image/svg+xml;utf8,)"
        R"(%3Csvg xmlns='http://www.w3.org/2000/svg' width='10' height='10'%3E%3Crect width='10' height='10' fill='%2300ff00'/%3E%3C/svg%3E"/></svg>)";
    // Green here shows that image elements do get drawn when their data is inline, so the blue
    // results above are not just a renderer that ignores images. The hash of the inner colour is
    // written %23 because a bare one would start a URL fragment.
    const auto png = svgPreviewPng(bytesOf(inlined), 40);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(decoded(*png).centre, 0x00FF00FFu);
    // Checked after every drawing has been rendered, so it covers the remote address in all three
    // positions.
    EXPECT_TRUE(backend.requests().empty());
    // The working directory belongs to the whole process, so it is put back for later tests, and
    // before the removal so that the directory being deleted is not the current one.
    std::filesystem::current_path(started);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quillory

// The network image loader: the pixel cap, the token's origin, aborting with the widget.
#include "engine/async/abort.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/network_image.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <map>
#include <string>

using namespace engine;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// The default sides differ, 4 wide and 3 high, so a decoder that swapped them would fail the size
// checks. The bytes are copied into the string with their length because a PNG holds zero bytes.
// The buffer belongs to the caller and goes back with g_free, the pixbuf with g_object_unref.
std::string smallPng(int width = 4, int height = 3) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

std::string encoded(const char* type, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    // The first of the two trailing nulls is the error slot, the second ends the variadic option
    // list. Without that second one the call would go on reading arguments that were not passed.
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The bitwise CRC-32 that PNG puts after each chunk, lowest bit first, with all bits inverted at
// the start and at the end.
std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        // The mask stands in for a branch: a low bit of 1 gives 0u - 1 = 0xffffffff and the
        // polynomial is mixed in, a low bit of 0 gives 0 and the value is just shifted.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// PNG stores its numbers highest byte first. 20000 is 0x00004e20, so the shifts 24, 16, 8 and 0
// append 00, 00, 4e and 20, whatever the byte order of the machine.
void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers the type and the data. An empty IEND
// thus has length 0 and takes 4 + 4 + 0 + 4 = 12 bytes.
std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    putBigEndian(out, crc32(type + data));
    return out;
}

// A PNG whose header says 20,000 x 20,000; its pixel data is not even valid,
// so only a check made before decoding names the size.
std::string hugePngHeader() {
    std::string ihdr;
    putBigEndian(ihdr, 20000);
    putBigEndian(ihdr, 20000);
    // The length 5 is given because three of these bytes are zero and would end a plain C string
    // early. With the two sides the header comes to the 4 + 4 + 5 = 13 bytes that IHDR must have.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(64, 'x')) +
           chunk("IEND", "");
}

// A byte cache in a map, left open to the tests so that they can count what a loader wrote. It has
// no lock and drops nothing.
class MemoryBytes : public ui::ImageByteCache {
public:
    std::map<std::string, std::string> stored;
    // A miss is an empty optional, not a failed future. Either way the future is complete on
    // return, so a caller needs no worker to read it.
    Future<std::optional<std::string>> get(const std::string& url) override {
        auto it = stored.find(url);
        return makeReadyFuture(it == stored.end() ? std::optional<std::string>() : it->second);
    }
    void put(const std::string& url, const std::string& bytes) override { stored[url] = bytes; }
};

}  // namespace

TEST(ImageLoader, RefusesAnImageAboveThePixelCapBeforeDecodingIt) {
    EXPECT_THROW(ui::decodeImage(hugePngHeader()), ui::ImageTooLargeError);
    auto image = ui::decodeImage(smallPng());
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 3);
    EXPECT_THROW(ui::decodeImage("not an image"), ui::ImageDecodeError);

    // The same refusal by two longer ways: thrown on a worker and through a whole load. In both
    // the exception has to reach the waiting side with its type kept, or the caller could not tell
    // a huge picture from a broken one.
    auto onWorker = runOnWorker([] { return ui::decodeImage(hugePngHeader()).width(); });
    EXPECT_THROW(runUntilComplete(onWorker), ui::ImageTooLargeError);
    FakeBackend backend;
    backend.on("GET", "/huge.png", Reply::text(200, hugePngHeader(), "image/png"));
    ui::ImageLoader loader({});
    EXPECT_THROW(runUntilComplete(loader.load(backend.baseUrl() + "/huge.png")), ui::ImageTooLargeError);
}

TEST(ImageLoader, DecodesOnlyTheAllowedFormatsByTheirOwnDecoder) {
    const struct {
        std::string bytes;
        std::optional<std::string_view> type;
    } cases[] = {
        {std::string("\xFF\xD8\xFF\xE0", 4), "jpeg"},
        {smallPng(), "png"},
        {"GIF89a....", "gif"},
        {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "webp"},
        {"BM......", "bmp"},
        {std::string("MM\0*\0\0\0\x08", 8), "tiff"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'/>", std::nullopt},
        {"<?xml version='1.0'?><svg/>", std::nullopt},
        {"RIFF\0\0\0\0WAVE", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The trace names the failing row by its first bytes. The empty row is fine here, since
        // substr may start at the end of a string.
        SCOPED_TRACE(c.bytes.substr(0, 8));
        EXPECT_EQ(ui::sniffImageType(c.bytes), c.type);
    }
    // An SVG is refused even though a decoder for it is installed.
    EXPECT_THROW(ui::decodeImage("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'></svg>"),
                 ui::ImageDecodeError);
    // A bitmap whose header asks for a 3.6 GB header, or for too many pixels, is refused unread.
    EXPECT_THROW(ui::decodeImage(std::string("BM.`2*\0`\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9\xd9"
                                             "\xd9\xd9\xd9`\0\0I\n", 30)),
                 ui::ImageDecodeError);
    // Pieces with zero bytes in them carry their length, or they would be cut at the first zero.
    // Together they make 2 + 12 + 4 + 8 + 32 = 58 bytes, far too few for the pixels the header
    // announces.
    std::string bigBitmap = std::string("BM", 2) + std::string(12, '\0') + std::string("\x28\0\0\0", 4) +
                            std::string("\x20\x4e\0\0\x20\x4e\0\0", 8) + std::string(32, '\0');
    EXPECT_THROW(ui::decodeImage(bigBitmap), ui::ImageTooLargeError);
    // Bytes that start like one format are decoded by that decoder only.
    EXPECT_THROW(ui::decodeImage(std::string("\x89PNG\r\n\x1a\nnot really", 18)), ui::ImageDecodeError);
}

// Bytes cut short decode as far as they go and the decoder says so only when
// it closes: such a picture is refused, never shown half drawn.
TEST(ImageLoader, AnImageCutShortIsRefused) {
    for (const char* type : {"jpeg", "png"}) {
        SCOPED_TRACE(type);
        const std::string whole = encoded(type, 64, 64);
        // The whole picture must decode first; otherwise the refusals below could come from a bad
        // encoding and not from the cut.
        EXPECT_EQ(ui::decodeImage(whole).width(), 64);
        EXPECT_THROW(ui::decodeImage(whole.substr(0, whole.size() / 2)), ui::ImageDecodeError);
        // Again with a callback that picks the decoded size, here 32 x 32 for 64 x 64: decoding to
        // a smaller size must not hide the cut.
        EXPECT_THROW(ui::decodeImage(whole.substr(0, whole.size() / 2), [](int w, int h) { return std::make_pair(w / 2, h / 2); }),
                     ui::ImageDecodeError);
    }
}

TEST(ImageLoader, SendsTheTokenOnlyToTheRestOriginAndCachesWhatDecoded) {
    FakeBackend rest;
    FakeBackend foreign;
    rest.on("GET", "/files/a.png", Reply::text(200, smallPng(), "image/png"));
    foreign.on("GET", "/b.png", Reply::text(200, smallPng(), "image/png"));
    auto bytes = std::make_shared<MemoryBytes>();
    // The base URL ends in /go-api but the picture lies under /files, so the token is matched by
    // origin and not by path prefix.
    ui::ImageLoader loader({.headersFor = ui::bearerHeadersFor(rest.baseUrl() + "/go-api", [] {
                                return std::optional<std::string>("secret-token");
                            }),
                            .byteCache = bytes});
    EXPECT_EQ(runUntilComplete(loader.load(rest.baseUrl() + "/files/a.png")).width(), 4);
    EXPECT_EQ(runUntilComplete(loader.load(foreign.baseUrl() + "/b.png")).width(), 4);
    ASSERT_EQ(rest.requests().size(), 1u);
    ASSERT_EQ(foreign.requests().size(), 1u);
    EXPECT_EQ(rest.requests()[0].header("Authorization"), "Bearer secret-token");
    EXPECT_FALSE(foreign.requests()[0].header("Authorization").has_value());

    // A loader with a decode bound keeps the aspect within it.
    rest.on("GET", "/files/wide.png", Reply::text(200, smallPng(40, 20), "image/png"));
    // The longer side is brought to the bound: 40 x 20 becomes 10 x 5. This loader has no byte
    // cache, so its picture does not add to the count of stored entries checked below.
    ui::ImageLoader bounded({.maxDecodedSide = 10});
    auto small = runUntilComplete(bounded.load(rest.baseUrl() + "/files/wide.png"));
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(small.height(), 5);

    // Again: from memory, no request.
    runUntilComplete(loader.load(rest.baseUrl() + "/files/a.png"));
    EXPECT_EQ(rest.requestsTo("/files/a.png").size(), 1u);
    EXPECT_EQ(bytes->stored.size(), 2u);
    // Another loader on the same byte cache: from disk, no request.
    ui::ImageLoader second({.byteCache = bytes});
    runUntilComplete(second.load(foreign.baseUrl() + "/b.png"));
    EXPECT_EQ(foreign.requests().size(), 1u);

    // Scheme and host are lowered, the default port is written out and the path is dropped, so
    // that equal origins compare equal as strings. A different port makes a different origin.
    EXPECT_EQ(ui::originOf("HTTP://Example.com/x"), "http://example.com:80");
    EXPECT_NE(ui::originOf("http://127.0.0.1:1/x"), ui::originOf("http://127.0.0.1:2/x"));
}

TEST(ImageLoader, AWidgetDestroyedWhileLoadingAbortsItsRequest) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    FakeBackend backend;
    // The reply never comes, so the request can end only by being aborted.
    backend.on("GET", "/slow.png", Reply::never());
    auto loader = std::make_shared<ui::ImageLoader>(ui::ImageLoaderOptions{});
    {
        Gtk::Window window;
        auto* image = Gtk::manage(new ui::NetworkImage(loader, backend.baseUrl() + "/slow.png"));
        window.add(*image);
        window.show_all();
        // The request must have arrived before the block ends and takes the widget with it;
        // otherwise there would be nothing in flight to abort.
        ASSERT_TRUE(backend.waitForRequests(1));
        EXPECT_EQ(backend.pendingCount(), 1u);
    }
    // The loop is run until the count falls, as the abort need not be finished when the window's
    // destructor returns. The test's own pointer keeps the loader alive for this check.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return loader->requestsInFlight() == 0; }));

    // The same through a signal: the load fails as aborted.
    AbortController controller;
    auto load = loader->load(backend.baseUrl() + "/slow.png", controller.signal());
    // The count runs over the whole test: the widget's request was the first, this load's is the
    // second.
    ASSERT_TRUE(backend.waitForRequests(2));
    controller.abort();
    EXPECT_THROW(runUntilComplete(load), AbortedError);
}

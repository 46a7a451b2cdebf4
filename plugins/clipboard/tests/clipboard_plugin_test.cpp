#include "plugins/clipboard/clipboard_plugin.h"

#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using engine::MethodChannel;
using engine::PlatformException;
using engine::Value;
using testing_support::PluginHost;
using testing_support::runUntilComplete;

namespace {

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host_ = std::make_unique<PluginHost>();
        host_->registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
        clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    }

    Value call(const char* method, const Value& args = {}) {
        MethodChannel channel("com.quillory/clipboard", host_->messenger());
        return runUntilComplete(channel.invokeMethod(method, args));
    }
    std::string errorCode(const char* method, const Value& args) {
        try {
            call(method, args);
        } catch (const PlatformException& e) {
            return e.code();
        }
        return "<answered>";
    }

    std::unique_ptr<PluginHost> host_;
    GtkClipboard* clipboard_ = nullptr;
};

// A small image whose every pixel differs, so a lossy or shifted copy shows.
GdkPixbuf* makePixbuf(bool alpha, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
            for (int c = 0; c < channels; ++c) p[c] = static_cast<guchar>(40 * x + 90 * y + 17 * c + (c == 3 ? 100 : 0));
        }
    }
    return pixbuf;
}

std::vector<uint8_t> pngOf(GdkPixbuf* pixbuf) {
    g_autofree gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    return {reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size};
}

GdkPixbuf* decode(std::span<const uint8_t> bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

void expectSamePixels(GdkPixbuf* a, GdkPixbuf* b) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(a), gdk_pixbuf_get_width(b));
    ASSERT_EQ(gdk_pixbuf_get_height(a), gdk_pixbuf_get_height(b));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(a), gdk_pixbuf_get_n_channels(b));
    int rowBytes = gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a);
    for (int y = 0; y < gdk_pixbuf_get_height(a); ++y) {
        EXPECT_EQ(memcmp(gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a),
                         gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b), rowBytes),
                  0)
            << "row " << y;
    }
}

TEST_F(Clipboard, TextGoesBothWaysWithTheDesktop) {
    for (const char* text : {"plain", "ünïcödé ✓\nsecond line\twith a tab"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(call("setText", Value::map({{"text", text}})).isNull());
        g_autofree gchar* seen = gtk_clipboard_wait_for_text(clipboard_);
        EXPECT_STREQ(seen, text);

        std::string other = std::string("from another program: ") + text;
        gtk_clipboard_set_text(clipboard_, other.c_str(), -1);
        EXPECT_EQ(call("getText").asString(), other);
        EXPECT_TRUE(call("getImage").isNull());
    }
}

TEST_F(Clipboard, PngBytesGoBothWaysWithTheDesktop) {
    g_autoptr(GdkPixbuf) original = makePixbuf(true, 5, 3);
    std::vector<uint8_t> png = pngOf(original);
    EXPECT_TRUE(call("setImage", Value::map({{"bytes", Value::uint8List(png)}})).isNull());

    // Read back: the very bytes given; other programs get the same pixels.
    Value back = call("getImage");
    ASSERT_EQ(back.type(), FL_VALUE_TYPE_UINT8_LIST);
    EXPECT_EQ(std::vector<uint8_t>(back.asUint8List().begin(), back.asUint8List().end()), png);
    g_autoptr(GdkPixbuf) seen = gtk_clipboard_wait_for_image(clipboard_);
    expectSamePixels(seen, original);
    EXPECT_TRUE(call("getText").isNull());

    // An image another program put there, offered as PNG.
    g_autoptr(GdkPixbuf) theirs = makePixbuf(false, 4, 4);
    gtk_clipboard_set_image(clipboard_, theirs);
    Value fromDesktop = call("getImage");
    ASSERT_EQ(fromDesktop.type(), FL_VALUE_TYPE_UINT8_LIST);
    g_autoptr(GdkPixbuf) decoded = decode(fromDesktop.asUint8List());
    expectSamePixels(decoded, theirs);
}

TEST_F(Clipboard, ConvertsAnImageOfferedOnlyInAnotherFormatToPng) {
    static GdkPixbuf* offered = nullptr;
    offered = makePixbuf(false, 3, 2);
    GtkTargetEntry bmpOnly[] = {{const_cast<gchar*>("image/bmp"), 0, 0}};
    ASSERT_TRUE(gtk_clipboard_set_with_data(
        clipboard_, bmpOnly, 1,
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer) {
            gtk_selection_data_set_pixbuf(selection, offered);
        },
        [](GtkClipboard*, gpointer) { g_clear_object(&offered); }, nullptr));
    g_autoptr(GdkPixbuf) expected = GDK_PIXBUF(g_object_ref(offered));

    Value image = call("getImage");
    ASSERT_EQ(image.type(), FL_VALUE_TYPE_UINT8_LIST);
    ASSERT_GE(image.asUint8List().size(), 8u);
    EXPECT_EQ(memcmp(image.asUint8List().data(), "\x89PNG\r\n\x1a\n", 8), 0);
    g_autoptr(GdkPixbuf) decoded = decode(image.asUint8List());
    expectSamePixels(decoded, expected);
}

TEST_F(Clipboard, RefusesMalformedArgumentsAndLeavesTheClipboardAlone) {
    gtk_clipboard_set_text(clipboard_, "kept", -1);
    const uint8_t notAnImage[] = {'n', 'o', 't', ' ', 'P', 'N', 'G'};
    EXPECT_EQ(errorCode("setImage", Value::map({{"bytes", Value::uint8List(notAnImage)}})), "invalid_image");
    EXPECT_EQ(errorCode("setImage", Value::map({{"bytes", Value::uint8List({})}})), "invalid_image");
    EXPECT_EQ(errorCode("setImage", Value::map({{"bytes", "text"}})), "invalid_arguments");
    EXPECT_EQ(errorCode("setText", Value::map({{"text", 3}})), "invalid_arguments");
    EXPECT_EQ(errorCode("setText", Value()), "invalid_arguments");
    EXPECT_EQ(call("getText").asString(), "kept");
    EXPECT_THROW(call("clear"), engine::MissingPluginException);
}

}  // namespace

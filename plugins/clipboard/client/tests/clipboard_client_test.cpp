// The client against the real plug-in on the test display's clipboard.
#include "plugins/clipboard/client/clipboard.h"

#include "plugins/clipboard/clipboard_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

using testing_support::PluginHost;
using testing_support::runUntilComplete;

namespace {

class ClipboardClient : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host_ = std::make_unique<PluginHost>();
        host_->registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
        clipboard::ClipboardPlatform::setInstance(std::make_shared<clipboard::MethodChannelClipboard>(host_->messenger()));
    }
    std::unique_ptr<PluginHost> host_;
};

TEST_F(ClipboardClient, TextReadsBackAsCopied) {
    for (const std::string text : {"LI-4711", "Ground floor \u2013 kitchen\nline two", "  spaced  ", "x"}) {
        SCOPED_TRACE(text);
        runUntilComplete(clipboard::setText(text));
        EXPECT_EQ(runUntilComplete(clipboard::getText()), std::optional<std::string>(text));
        // What another program sees on the display's clipboard.
        g_autofree gchar* seen = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        EXPECT_STREQ(seen, text.c_str());
    }
}

TEST_F(ClipboardClient, NoTextOnTheClipboardGivesNone) {
    runUntilComplete(clipboard::setText("gone soon"));
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    EXPECT_EQ(runUntilComplete(clipboard::getText()), std::nullopt);
}

TEST(ClipboardPlatform, RefusesANullPlatform) {
    EXPECT_THROW(clipboard::ClipboardPlatform::setInstance(nullptr), std::invalid_argument);
}

}  // namespace

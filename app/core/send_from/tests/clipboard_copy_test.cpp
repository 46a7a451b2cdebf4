// Copying through the real clipboard plug-in on the test display.
#include "app/core/send_from/clipboard_copy.h"

#include "plugins/clipboard/client/clipboard.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

namespace quillory {
namespace {

TEST(CopyToClipboard, CopiedTextReadsBack) {
    // Without a display GTK has no clipboard to offer, so the test is skipped and not failed.
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
    testing_support::PluginHost host;
    host.registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
    // The client has to talk through the same messenger the plug-in was registered on, or its
    // calls would not reach it.
    clipboard::ClipboardPlatform::setInstance(std::make_shared<clipboard::MethodChannelClipboard>(host.messenger()));
    // The second text contains a character outside ASCII, so the round trip also covers multi-byte
    // UTF-8.
    for (const std::string text : {"LI-0042", "Roof \u2013 north face"}) {
        testing_support::runUntilComplete(copyToClipboard(text));
        EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), std::optional<std::string>(text));
    }
}

}  // namespace
}  // namespace quillory

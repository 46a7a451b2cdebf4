// Drops are driven through the X server as another program would: a drag
// source on its own connection speaks the XDND protocol to the view's window
// and serves the dropped uri-list when GTK asks for it.
#include "plugins/drop_target/drop_target_plugin.h"

#include "engine/embedding/event_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <gdk/gdkx.h>
#include "testing/xdnd_source.h"

using engine::EventChannel;
using engine::Value;
using testing_support::PluginHost;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::XdndSource;

namespace {

class DropTarget : public ::testing::Test {
protected:
    void SetUp() override {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "needs an X display";
        host_.emplace();
        host_->registerPlugin("DropTargetPlugin", drop_target_plugin_register_with_registrar);
        host_->show();
        channel_.emplace("com.quillory/drop_target/events", host_->messenger());
    }
    void TearDown() override {
        subscription_.cancel();
        channel_.reset();
        host_.reset();
    }

    void listen() {
        subscription_ = channel_->receiveBroadcastStream().listen([this](const Value& event) { events_.push_back(event); });
        pumpUntilIdle();
    }

    Window toplevel() const { return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(host_->window()))); }
    // A point of the view, in root coordinates.
    std::pair<int, int> rootPoint(int x, int y) const {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(host_->view())), &originX, &originY);
        return {originX + x, originY + y};
    }

    // Drags over the view to (x, y), then (x + 5, y), and waits for the view's answer.
    void dragOver(XdndSource& source, int x, int y) {
        source.enter(toplevel());
        for (int dx : {0, 5}) {
            auto [rootX, rootY] = rootPoint(x + dx, y);
            source.position(toplevel(), rootX, rootY);
            ASSERT_TRUE(pumpUntil([&] {
                source.serve();
                return source.statusAccepted().has_value();
            }));
        }
    }

    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const Value& event : events_) out.emplace_back(event.lookup("type")->asString());
        return out;
    }

    std::optional<PluginHost> host_;
    std::optional<EventChannel> channel_;
    engine::Subscription subscription_;
    std::vector<Value> events_;
};

TEST_F(DropTarget, DeliversTheLocalPathsOfDroppedFiles) {
    listen();
    g_autofree gchar* here = g_strdup_printf("file://%s/tmp/on-this-host.txt", g_get_host_name());
    XdndSource source(std::string("file:///tmp/a%20b.png\r\n"
                                  "# a comment line\r\n"
                                  "https://example.test/page\r\n"
                                  "file://localhost/etc/hosts\r\n"
                                  "file://elsewhere.example/remote.txt\r\n") +
                      here +
                      "\r\n"
                      "file:///tmp/%C3%BCber.txt\r\n");
    ASSERT_TRUE(source.ok());
    dragOver(source, 30, 40);
    EXPECT_EQ(source.statusAccepted(), std::optional<bool>(true));

    source.drop(toplevel());
    ASSERT_TRUE(pumpUntil([&] {
        source.serve();
        return source.finished() && events_.size() >= 4;
    }));
    ASSERT_EQ(types(), (std::vector<std::string>{"enter", "move", "leave", "drop"}));
    EXPECT_EQ(events_[0].lookup("x")->asFloat(), 30.0);
    EXPECT_EQ(events_[0].lookup("y")->asFloat(), 40.0);
    EXPECT_EQ(events_[1].lookup("x")->asFloat(), 35.0);
    const Value& drop = events_[3];
    EXPECT_EQ(drop.lookup("x")->asFloat(), 35.0);
    EXPECT_EQ(drop.lookup("y")->asFloat(), 40.0);
    EXPECT_EQ(*drop.lookup("paths"), Value::list({"/tmp/a b.png", "/etc/hosts", "/tmp/on-this-host.txt",
                                                  "/tmp/\xC3\xBC" "ber.txt"}));
}

TEST_F(DropTarget, SendsNoDropWithoutLocalFilesAndLeaveWhenTheDragLeaves) {
    listen();
    XdndSource source("https://example.test/a\r\nfile://elsewhere.example/b\r\n");
    ASSERT_TRUE(source.ok());
    dragOver(source, 10, 10);
    source.leave(toplevel());
    ASSERT_TRUE(pumpUntil([&] { return events_.size() >= 3; }));

    dragOver(source, 10, 10);
    source.drop(toplevel());
    ASSERT_TRUE(pumpUntil([&] {
        source.serve();
        return source.finished();
    }));
    pumpUntilIdle();
    EXPECT_EQ(types(), (std::vector<std::string>{"enter", "move", "leave", "enter", "move", "leave"}));
}

TEST_F(DropTarget, RefusesDragsWhileNobodyListens) {
    XdndSource source("file:///tmp/x\r\n");
    ASSERT_TRUE(source.ok());
    dragOver(source, 10, 10);
    EXPECT_EQ(source.statusAccepted(), std::optional<bool>(false));
    source.leave(toplevel());

    listen();
    dragOver(source, 10, 10);
    EXPECT_EQ(source.statusAccepted(), std::optional<bool>(true));
    source.leave(toplevel());
    ASSERT_TRUE(pumpUntil([&] { return events_.size() >= 3; }));

    subscription_.cancel();
    pumpUntilIdle();
    dragOver(source, 10, 10);
    EXPECT_EQ(source.statusAccepted(), std::optional<bool>(false));
    source.leave(toplevel());
    pumpUntilIdle();
    EXPECT_EQ(types(), (std::vector<std::string>{"enter", "move", "leave"}));
}

}  // namespace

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
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using engine::EventChannel;
using engine::Value;
using testing_support::PluginHost;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

class XdndSource {
public:
    explicit XdndSource(std::string uriList) : uriList_(std::move(uriList)) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        selection_ = atom("XdndSelection");
        uriListType_ = atom("text/uri-list");
        XSetSelectionOwner(display_, selection_, window_, CurrentTime);
        XSync(display_, False);
    }
    ~XdndSource() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    bool ok() const { return display_ != nullptr; }

    void enter(Window target) { send(target, "XdndEnter", 5L << 24, static_cast<long>(uriListType_), 0, 0); }
    void position(Window target, int rootX, int rootY) {
        statusAccepted_.reset();
        send(target, "XdndPosition", 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
             static_cast<long>(atom("XdndActionCopy")));
    }
    void leave(Window target) { send(target, "XdndLeave", 0, 0, 0, 0); }
    void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

    // Answers the target's requests and messages; call while pumping.
    void serve() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) answer(event.xselectionrequest);
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
                statusAccepted_ = (event.xclient.data.l[1] & 1) != 0;
            }
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) finished_ = true;
        }
    }

    // The target's last answer to a position: accepts the drop or not.
    const std::optional<bool>& statusAccepted() const { return statusAccepted_; }
    bool finished() const { return finished_; }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(window_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        if (request.target == uriListType_ && request.property != None) {
            XChangeProperty(display_, request.requestor, request.property, uriListType_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uriList_.data()), static_cast<int>(uriList_.size()));
            reply.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    std::string uriList_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom selection_ = 0;
    Atom uriListType_ = 0;
    std::optional<bool> statusAccepted_;
    bool finished_ = false;
};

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

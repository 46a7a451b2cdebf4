#pragma once

// A drag source on its own X connection that speaks the XDND protocol to a
// window, as another program would, and serves the dropped uri-list when the
// target asks for it. Include it last: Xlib's macros (None, Status, Bool)
// break headers that come after it. It owns the display's one XdndSelection:
// a test program that uses it takes RESOURCE_LOCK x11_xdnd.

#include <optional>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_support {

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

}  // namespace testing_support

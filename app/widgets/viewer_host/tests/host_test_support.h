#pragma once

// What the viewer host tests share: the process log replaced for one test
// (testing/log_capture.h), and loopback ports found free for the test (never the six real ones).

#include "testing/log_capture.h"

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host_testing {

using CapturedLog = testing_support::LogCapture;

// A socket listening on 127.0.0.1, at a given port or one the system picks.
class HeldPort {
public:
    explicit HeldPort(uint16_t port = 0) {
        socket_ = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, port);
        bound_ = g_socket_bind(socket_, address, FALSE, nullptr) && g_socket_listen(socket_, nullptr);
        g_object_unref(address);
        g_object_unref(loopback);
        GSocketAddress* local = g_socket_get_local_address(socket_, nullptr);
        if (local) {
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
            g_object_unref(local);
        }
    }
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    void release() {
        if (socket_ == nullptr) return;
        g_socket_close(socket_, nullptr);
        g_object_unref(socket_);
        socket_ = nullptr;
    }
    bool bound() const { return bound_; }
    uint16_t port() const { return port_; }

private:
    GSocket* socket_ = nullptr;
    bool bound_ = false;
    uint16_t port_ = 0;
};

// count ports that were free a moment ago.
inline std::vector<uint16_t> freePorts(size_t count) {
    std::vector<std::unique_ptr<HeldPort>> held;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < count; ++i) {
        held.push_back(std::make_unique<HeldPort>());
        ports.push_back(held.back()->port());
    }
    return ports;
}

}  // namespace host_testing

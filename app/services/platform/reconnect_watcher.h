#pragma once

// Asks the shell to drain the offline upload queues when the network comes
// back after having been entirely absent.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

// The current connection kinds ("wifi", "ethernet", "other", …, or "none").
using ConnectionKinds = std::vector<std::string>;

class ConnectivitySource {
public:
    virtual ~ConnectivitySource() = default;
    // Changes of the connection kinds, delivered on the main loop.
    virtual engine::Stream<ConnectionKinds> changes() = 0;
};

// GIO's network monitor: "other" while a network is available, "none" otherwise.
std::shared_ptr<ConnectivitySource> platformConnectivity();

// "[wifi, ethernet]", the form the reconnect line shows.
std::string connectionKindsText(const ConnectionKinds& kinds);

class ReconnectWatcher {
public:
    ReconnectWatcher(std::function<void()> onReconnect, std::shared_ptr<ConnectivitySource> connectivity);
    ~ReconnectWatcher();

    // Subscribes once; stream errors are logged and the subscription stays.
    void start();
    engine::Future<void> stop();

private:
    void onChange(const ConnectionKinds& kinds);

    std::function<void()> onReconnect_;
    std::shared_ptr<ConnectivitySource> connectivity_;
    engine::Subscription subscription_;
    bool subscribed_ = false;
    bool offline_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory

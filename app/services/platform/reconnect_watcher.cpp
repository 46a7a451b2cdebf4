/*
 * Turns GIO's network-changed signal into a stream of connection kinds and calls a callback when
 * the network returns after a full absence. The source reduces each signal to "other" or "none"
 * and drops repeats; the watcher remembers whether the last value meant offline and fires on the
 * way back up. Nothing arrives until start() has subscribed.
 */
#include "app/services/platform/reconnect_watcher.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

class GioConnectivity : public ConnectivitySource {
public:
    GioConnectivity() {
        monitor_ = g_network_monitor_get_default();
        // The handler receives a raw pointer to this object, so the destructor must disconnect it;
        // the default monitor belongs to GIO and is not unreferenced.
        handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(+[](GNetworkMonitor*, gboolean available,
                                                                               gpointer self) {
                                        static_cast<GioConnectivity*>(self)->report(available);
                                    }),
                                    this);
    }
    ~GioConnectivity() override { g_signal_handler_disconnect(monitor_, handler_); }

    engine::Stream<ConnectionKinds> changes() override { return controller_.stream(); }

private:
    void report(bool available) {
        ConnectionKinds kinds{available ? "other" : "none"};
        // The monitor repeats itself on every route change; only changes count.
        if (kinds == last_) return;
        last_ = kinds;
        controller_.add(kinds);
    }

    GNetworkMonitor* monitor_ = nullptr;
    gulong handler_ = 0;
    // Starts empty, which equals neither "other" nor "none", so the first signal is passed on.
    ConnectionKinds last_;
    engine::StreamController<ConnectionKinds> controller_;
};

bool isDown(const ConnectionKinds& kinds) {
    // An empty list counts as down too, since all_of is true for no elements.
    return std::all_of(kinds.begin(), kinds.end(), [](const std::string& kind) { return kind == "none"; });
}

}  // namespace

std::shared_ptr<ConnectivitySource> platformConnectivity() { return std::make_shared<GioConnectivity>(); }

std::string connectionKindsText(const ConnectionKinds& kinds) {
    std::string out = "[";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i) out += ", ";
        out += kinds[i];
    }
    return out + "]";
}

ReconnectWatcher::ReconnectWatcher(std::function<void()> onReconnect, std::shared_ptr<ConnectivitySource> connectivity)
    : onReconnect_(std::move(onReconnect)), connectivity_(std::move(connectivity)) {}

ReconnectWatcher::~ReconnectWatcher() {
    *alive_ = false;
    subscription_.cancel();
}

void ReconnectWatcher::start() {
    if (subscribed_ || !connectivity_) return;
    subscribed_ = true;
    std::weak_ptr<bool> alive = alive_;
    subscription_ = connectivity_->changes().listen(
        [this, alive](const ConnectionKinds& kinds) {
            if (alive.lock()) onChange(kinds);
        },
        [](std::exception_ptr error) {
            vondi::logWarning("[Reconnect] Connectivity updates failed: " + vondi::errorText(error));
        });
}

engine::Future<void> ReconnectWatcher::stop() {
    subscription_.cancel();
    subscription_ = {};
    // Lets a later start() subscribe again; offline_ keeps its value across the pause.
    subscribed_ = false;
    co_return;
}

void ReconnectWatcher::onChange(const ConnectionKinds& kinds) {
    const bool down = isDown(kinds);
    // Needs an earlier down state: "none" then "other" fires, while a first "other" or a change
    // from "wifi" to "ethernet" does not.
    if (offline_ && !down) {
        vondi::logInfo("[Reconnect] Network is back (" + connectionKindsText(kinds) + "); draining upload queues");
        if (onReconnect_) onReconnect_();
    }
    offline_ = down;
}

}  // namespace quillory

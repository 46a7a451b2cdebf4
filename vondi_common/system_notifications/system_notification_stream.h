#pragma once

// The server's change signals for system notifications: a long-lived event
// stream, watched by a 60 s heartbeat and reconnected after 2, 4, 8, 16 and
// then every 30 s. A change event refreshes the notification state; the
// events' data is never used, so lines and event data are capped.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "vondi_common/system_notifications/sse_event_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
class HttpStreamingConnection;

enum class SystemNotificationStreamConnectionStatus { disconnected, connecting, connected, reconnecting };

class SystemNotificationStreamService : public std::enable_shared_from_this<SystemNotificationStreamService> {
public:
    using Status = SystemNotificationStreamConnectionStatus;

    // A longer line, or an event whose data grows longer, is dropped.
    static constexpr std::size_t maxLineBytes = 64 * 1024;
    static constexpr std::size_t maxEventDataBytes = 64 * 1024;
    static constexpr engine::Duration heartbeatTimeout = engine::seconds(60);

    SystemNotificationStreamService(engine::Future<std::shared_ptr<HttpClientWrapper>> httpClient,
                                    std::vector<std::string> endpoints,
                                    std::function<engine::Future<void>()> onNotificationsChanged);
    ~SystemNotificationStreamService();
    SystemNotificationStreamService(const SystemNotificationStreamService&) = delete;
    SystemNotificationStreamService& operator=(const SystemNotificationStreamService&) = delete;

    engine::Stream<Status> status() const { return statusController_.stream(); }
    // Starts connecting unless disposed, connecting or connected already.
    engine::Future<void> connect();
    // Stops for now: no reconnect stays pending. Publishes disconnected.
    void disconnect();
    // For good: publishes nothing more and ignores connect.
    void dispose();

    bool isConnected() const { return isConnected_; }
    bool isConnecting() const { return isConnecting_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    bool reconnectPending() const { return reconnectTimer_.isActive(); }
    // Lines read over every connection so far.
    std::size_t linesReceived() const { return linesReceived_; }
    // The delay the next reconnect would wait.
    engine::Duration reconnectDelay() const;

private:
    engine::Future<void> establishConnection();
    void handleLine(const std::string& endpoint, const std::string& line);
    void handleDisconnect();
    void scheduleReconnect();
    void closeConnections();
    void startHeartbeat();
    void emitStatus(Status status);
    // Whether the attempt or connection of that generation is still the current one.
    bool current(std::uint64_t generation) const { return generation == generation_ && !isDisposed_; }

    engine::Future<std::shared_ptr<HttpClientWrapper>> httpClient_;
    std::vector<std::string> endpoints_;
    std::function<engine::Future<void>()> onNotificationsChanged_;
    engine::StreamController<Status> statusController_;
    std::vector<engine::Subscription> subscriptions_;
    std::vector<std::shared_ptr<HttpStreamingConnection>> connections_;
    std::map<std::string, SseEventBuffer> buffers_;
    engine::Timer heartbeatTimer_;
    engine::Timer reconnectTimer_;
    bool isConnecting_ = false;
    bool isConnected_ = false;
    bool shouldConnect_ = false;
    bool isDisposed_ = false;
    int reconnectAttempts_ = 0;
    std::size_t linesReceived_ = 0;
    // Bumped whenever connections are dropped, so late callbacks of an
    // earlier attempt or connection do nothing.
    std::uint64_t generation_ = 0;
};

// The connection status the application shows; connects and disconnects the service.
class SystemNotificationStreamController : public engine::Notifier<SystemNotificationStreamConnectionStatus> {
public:
    engine::Future<void> connect();
    // One holder's claim on the stream (a shell that connects it): releasing
    // it disconnects only when no other claim is left, so an old shell going
    // never closes the stream a newer one uses.
    [[nodiscard]] engine::Subscription hold();
    void disconnect();
    void dispose();
    std::shared_ptr<SystemNotificationStreamService> service() const { return service_; }

protected:
    SystemNotificationStreamConnectionStatus build() override;

private:
    std::shared_ptr<SystemNotificationStreamService> service_;
    engine::Subscription statusSubscription_;
    int holds_ = 0;
};

extern const engine::Provider<std::string> userNotificationStreamEndpointProvider;
extern const engine::Provider<std::shared_ptr<SystemNotificationStreamService>> systemNotificationStreamServiceProvider;
extern const engine::NotifierProvider<SystemNotificationStreamController> systemNotificationStreamControllerProvider;

}  // namespace vondi

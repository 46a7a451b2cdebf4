/*
 * Holds one long-lived HTTP request per endpoint, feeds its lines into an event buffer and calls
 * back when a finished event names a change. A connection attempt, its streams and its callbacks
 * share a generation number; dropping the connections raises it, so work started earlier sees that
 * it is stale and stops. Failed attempts, stream errors, stream ends and a silent heartbeat all
 * meet in handleDisconnect, which closes everything and schedules a retry while a connection is
 * still wanted. The notifier below mirrors the service's status into application state and counts
 * holders. The providers at the end wire in the HTTP client, the endpoint and the refresh
 * callback.
 */
#include "vondi_common/system_notifications/system_notification_stream.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

// Events with other names trigger no refresh, yet their lines still restart the heartbeat in
// handleLine.
bool isChangeEvent(const std::string& name) {
    return name == "system_notifications_changed" || name == "user_notifications_changed";
}

}  // namespace

// Opens nothing by itself: the client is still a future here and is awaited by each attempt, so
// the service can exist before the client does.
SystemNotificationStreamService::SystemNotificationStreamService(
    engine::Future<std::shared_ptr<HttpClientWrapper>> httpClient, std::vector<std::string> endpoints,
    std::function<engine::Future<void>()> onNotificationsChanged)
    : httpClient_(std::move(httpClient)),
      endpoints_(std::move(endpoints)),
      onNotificationsChanged_(std::move(onNotificationsChanged)) {}

SystemNotificationStreamService::~SystemNotificationStreamService() { closeConnections(); }

// Doubles from 2 s with the number of retries already scheduled: 0 gives 2 s, 1 gives 4 s, 3 gives
// 16 s. The count is capped at 4, where 2 s * 16 = 32 s is cut to 30 s, so the shift stays small
// however long the outage lasts.
engine::Duration SystemNotificationStreamService::reconnectDelay() const {
    const int n = std::clamp(reconnectAttempts_, 0, 4);
    const engine::Duration delay = engine::milliseconds(2000) * (1 << n);
    return std::clamp<engine::Duration>(delay, engine::milliseconds(2000), engine::milliseconds(30000));
}

engine::Future<void> SystemNotificationStreamService::connect() {
    if (isDisposed_ || isConnecting_ || isConnected_) return engine::makeReadyFuture();
    shouldConnect_ = true;
    // An explicit connect replaces the waiting retry; otherwise the timer would fire later and
    // start a second attempt over this one.
    reconnectTimer_.cancel();
    return establishConnection();
}

void SystemNotificationStreamService::disconnect() {
    shouldConnect_ = false;
    reconnectTimer_.cancel();
    heartbeatTimer_.cancel();
    closeConnections();
    isConnected_ = false;
    isConnecting_ = false;
    emitStatus(Status::disconnected);
}

void SystemNotificationStreamService::dispose() {
    // The flag is set before disconnect runs, so the disconnected status emitted in there is
    // already suppressed.
    isDisposed_ = true;
    disconnect();
    statusController_.close();
}

engine::Future<void> SystemNotificationStreamService::establishConnection() {
    // Keeps the service alive across the awaits below. It also means the service must be owned by
    // a shared_ptr.
    auto self = shared_from_this();
    if (isDisposed_ || !shouldConnect_) co_return;
    isConnecting_ = true;
    emitStatus(reconnectAttempts_ != 0 ? Status::reconnecting : Status::connecting);
    closeConnections();
    heartbeatTimer_.cancel();
    // Read after closeConnections, which raises the number; read earlier, the attempt would count
    // itself as stale at the first check.
    const std::uint64_t attempt = generation_;
    std::exception_ptr failure;
    try {
        std::shared_ptr<HttpClientWrapper> client = co_await httpClient_;
        // disconnect, dispose or a newer attempt may have run during the await. Whoever raised the
        // generation has taken over the flags, so this attempt leaves them alone.
        if (!current(attempt) || !shouldConnect_) co_return;
        for (const std::string& endpoint : endpoints_) {
            PreparedRequest request;
            request.method = "GET";
            request.url = endpoint;
            request.headers = {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}};
            std::shared_ptr<HttpStreamingConnection> connection =
                co_await client->openStreamingConnection(std::move(request));
            // This connection is not in connections_ yet, so a closeConnections that ran during
            // the await could not reach it. It has to be closed here.
            if (!current(attempt) || !shouldConnect_) {
                connection->close();
                co_return;
            }
            const int status = connection->response().statusCode;
            if (status != 200) {
                connection->close();
                // Caught below like a failed request. With two endpoints where the second answers
                // 503, the first one's open stream is dropped too and both are tried again.
                throw std::runtime_error("System notification stream failed with status " + std::to_string(status));
            }
            connections_.push_back(connection);
            // The subscriptions are stored in the service, so callbacks holding a shared_ptr would
            // form a cycle and keep it from being destroyed.
            std::weak_ptr<SystemNotificationStreamService> weak = self;
            subscriptions_.push_back(utf8Lines(connection->response().stream, maxLineBytes)
                                         .listen(
                                             [weak, attempt, endpoint](const std::string& line) {
                                                 auto s = weak.lock();
                                                 if (s && s->current(attempt)) s->handleLine(endpoint, line);
                                             },
                                             [weak, attempt](std::exception_ptr error) {
                                                 auto s = weak.lock();
                                                 if (!s || !s->current(attempt)) return;
                                                 logWarning("System notification stream error: " + errorText(error));
                                                 s->handleDisconnect();
                                             },
                                             [weak, attempt] {
                                                 auto s = weak.lock();
                                                 if (!s || !s->current(attempt)) return;
                                                 logInfo("System notification stream closed");
                                                 s->handleDisconnect();
                                             }));
        }
        // Reached only when every endpoint has answered 200. Lines may arrive before that, which
        // is why handleLine checks isConnected_ before touching the heartbeat.
        isConnecting_ = false;
        isConnected_ = true;
        // The next outage starts again at the 2 s delay.
        reconnectAttempts_ = 0;
        emitStatus(Status::connected);
        logInfo("System notification stream connected");
        startHeartbeat();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A stale attempt reports no failure and schedules no retry, since the state now belongs to a
    // later generation.
    if (!current(attempt)) co_return;
    isConnecting_ = false;
    if (!shouldConnect_) co_return;
    logWarning("System notification stream connection failed: " + errorText(failure));
    handleDisconnect();
}

void SystemNotificationStreamService::handleLine(const std::string& endpoint, const std::string& line) {
    ++linesReceived_;
    // Any line counts as a sign of life, not just a complete event.
    if (isConnected_) startHeartbeat();
    // Each endpoint has its own buffer, so interleaved lines of two streams never mix into one
    // event. It is created at the first line and reused until the connections close.
    auto it = buffers_.try_emplace(endpoint, maxEventDataBytes).first;
    const std::optional<std::string> ended = it->second.addLine(line);
    if (!ended || !isChangeEvent(*ended) || !onNotificationsChanged_) return;
    // Covers a callback that throws before returning its future; the exception is reported and
    // does not escape into the stream's listener.
    try {
        engine::unawaited(onNotificationsChanged_());
    } catch (...) {
        engine::reportUncaughtError(std::current_exception(), engine::captureStackText());
    }
}

void SystemNotificationStreamService::handleDisconnect() {
    if (isDisposed_) return;
    isConnected_ = false;
    isConnecting_ = false;
    heartbeatTimer_.cancel();
    // All streams go together, even if just one ended, because they share the generation that is
    // raised here.
    closeConnections();
    if (shouldConnect_) {
        emitStatus(Status::reconnecting);
        scheduleReconnect();
    } else {
        emitStatus(Status::disconnected);
    }
}

void SystemNotificationStreamService::scheduleReconnect() {
    // A retry already waiting keeps its time, and the attempt count is not raised twice for one
    // outage.
    if (reconnectTimer_.isActive()) return;
    // Taken before the increment, so the first retry uses count 0 and waits 2 s.
    const engine::Duration delay = reconnectDelay();
    ++reconnectAttempts_;
    std::weak_ptr<SystemNotificationStreamService> weak = weak_from_this();
    reconnectTimer_.start(delay, [weak] {
        auto s = weak.lock();
        if (s && s->shouldConnect_ && !s->isDisposed_) engine::unawaited(s->establishConnection());
    });
}

// The generation is raised and the lists are moved to locals before anything is cancelled, so a
// callback set off by cancel or close is stale and finds the members empty. Clearing the buffers
// discards half-read events, which must not continue on a new connection.
void SystemNotificationStreamService::closeConnections() {
    ++generation_;
    auto subscriptions = std::move(subscriptions_);
    auto connections = std::move(connections_);
    subscriptions_.clear();
    connections_.clear();
    buffers_.clear();
    for (engine::Subscription& subscription : subscriptions) subscription.cancel();
    for (const auto& connection : connections) connection->close();
}

void SystemNotificationStreamService::startHeartbeat() {
    std::weak_ptr<SystemNotificationStreamService> weak = weak_from_this();
    heartbeatTimer_.start(heartbeatTimeout, [weak] {
        auto s = weak.lock();
        if (!s || s->isDisposed_) return;
        logWarning("System notification stream heartbeat timeout");
        s->handleDisconnect();
    });
}

void SystemNotificationStreamService::emitStatus(Status status) {
    if (isDisposed_ || statusController_.isClosed()) return;
    statusController_.add(status);
}

SystemNotificationStreamConnectionStatus SystemNotificationStreamController::build() {
    // The old subscription belongs to the previous service. After a rebuild, status changes arrive
    // again once connect has subscribed to the new one.
    statusSubscription_.cancel();
    service_ = ref().watch(systemNotificationStreamServiceProvider);
    // A rebuilt or torn-down provider ends this service for good.
    std::weak_ptr<SystemNotificationStreamService> weak = service_;
    ref().onDispose([weak] {
        if (auto service = weak.lock()) service->dispose();
    });
    return SystemNotificationStreamConnectionStatus::disconnected;
}

engine::Future<void> SystemNotificationStreamController::connect() {
    auto self = shared_from_this();
    std::shared_ptr<SystemNotificationStreamService> service = service_;
    // Subscribing comes before service->connect, so the status published at the start of the
    // attempt is not missed. A repeated connect keeps the existing subscription.
    if (!statusSubscription_.active()) {
        std::weak_ptr<engine::NotifierBase> weak = self;
        statusSubscription_ = service->status().listen([this, weak](const SystemNotificationStreamConnectionStatus& s) {
            auto alive = weak.lock();
            if (alive && mounted()) setState(s);
        });
    }
    co_await service->connect();
}

// Counts a claim but does not connect. With two claims, the first release leaves 1 and the stream
// open, the second reaches 0 and disconnects. Calling disconnect directly ignores the count.
engine::Subscription SystemNotificationStreamController::hold() {
    ++holds_;
    std::weak_ptr<engine::NotifierBase> weak = shared_from_this();
    return engine::Subscription([this, weak] {
        auto alive = weak.lock();
        if (!alive) return;
        if (--holds_ == 0) disconnect();
    });
}

void SystemNotificationStreamController::disconnect() {
    statusSubscription_.cancel();
    if (service_) service_->disconnect();
    // The subscription is gone before the service says so itself.
    if (mounted()) setState(SystemNotificationStreamConnectionStatus::disconnected);
}

void SystemNotificationStreamController::dispose() {
    statusSubscription_.cancel();
    if (service_) service_->dispose();
}

const engine::Provider<std::string> userNotificationStreamEndpointProvider = engine::provider(
    "userNotificationStreamEndpointProvider", [](engine::Ref&) { return apiUrl({"notifications", "me", "stream"}); });

const engine::Provider<std::shared_ptr<SystemNotificationStreamService>> systemNotificationStreamServiceProvider =
    engine::provider("systemNotificationStreamServiceProvider", [](engine::Ref& ref) {
        // Watching the client and the endpoint means that a change in either builds a new service.
        engine::Future<std::shared_ptr<HttpClientWrapper>> client = ref.watch(httpClientProvider.future());
        std::string endpoint = ref.watch(userNotificationStreamEndpointProvider);
        engine::Ref held = ref;
        // The notification controller is read when the change arrives.
        auto onChanged = [held]() -> engine::Future<void> {
            return held.read(systemNotificationControllerProvider.notifier())->refresh();
        };
        return std::make_shared<SystemNotificationStreamService>(std::move(client), std::vector<std::string>{endpoint},
                                                                 std::move(onChanged));
    });

const engine::NotifierProvider<SystemNotificationStreamController> systemNotificationStreamControllerProvider =
    engine::notifierProvider<SystemNotificationStreamController>("systemNotificationStreamControllerProvider");

}  // namespace vondi

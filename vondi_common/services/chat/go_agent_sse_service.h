#pragma once

// The client of one event stream of the agent service: a long-lived GET that
// accepts text/event-stream, read line by line into GoAgentEvent values. It
// keeps the stream alive with a heartbeat watchdog, reconnects with a capped
// backoff, retries a refused token once at once after forcing a refresh,
// resumes from the caller's durable cursor and stops for good when the
// session is gone or the server closes the stream.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/sse_event_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;
class HttpStreamingConnection;

// The stream was refused for authentication.
class SseAuthenticationException : public std::runtime_error {
public:
    explicit SseAuthenticationException(const std::string& message) : std::runtime_error(message) {}
};

// The server answered 404: the session no longer exists.
class SseSessionGoneException : public std::runtime_error {
public:
    explicit SseSessionGoneException(const std::string& message) : std::runtime_error(message) {}
};

// Create through std::make_shared: attempts and timers hold the service
// weakly or keep it alive while they run.
class GoAgentSseService : public std::enable_shared_from_this<GoAgentSseService> {
public:
    static constexpr engine::Duration heartbeatTimeout = engine::seconds(25);
    static constexpr engine::Duration staleThreshold = engine::seconds(15);
    static constexpr std::size_t maxEventDataBytes = SseEventReader::maxEventDataBytes;
    // Containers nested deeper make an event malformed.
    static constexpr int maxJsonDepth = 512;

    explicit GoAgentSseService(std::shared_ptr<HttpClientWrapper> httpClient);
    ~GoAgentSseService();
    GoAgentSseService(const GoAgentSseService&) = delete;
    GoAgentSseService& operator=(const GoAgentSseService&) = delete;

    // Decoded events in arrival order, delivered from the main loop; none
    // after dispose, even one queued before.
    engine::Stream<GoAgentEvent> events() const { return events_.stream(); }
    engine::Stream<SseConnectionStatus> status() const { return status_.stream(); }

    // Opens the stream at url (the caller builds it, query included), or joins
    // the attempt in flight. Fails with the attempt's failure; recovery has
    // started by then unless the session is gone.
    engine::Future<void> connect(std::string url);
    // As connect, after adopting url's session and keeping cursor when it is a
    // "v2:" cursor.
    engine::Future<void> connectWithCursor(std::optional<std::string> cursor, std::string url);
    // The caller has durably applied everything up to cursor ("v2:<n>"); the
    // next attempt resumes after it. The cursor never moves backwards.
    void acknowledgeDurableCursor(std::string_view cursor);
    // When the application comes back: reconnects a stream that is down or
    // has been silent for more than 15 s.
    engine::Future<void> reconnectIfStale();
    // Stops until the next connect.
    void disconnect();
    // For good: disconnects and ends both streams; nothing is published after.
    void dispose();

    const std::optional<std::string>& lastEventId() const { return lastEventId_; }
    const std::optional<std::string>& sessionId() const { return sessionId_; }
    bool isConnected() const { return isConnected_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    bool reconnectPending() const { return reconnectTimer_.isActive(); }
    bool attemptInFlight() const { return connectAttempt_ && !connectAttempt_->isDone(); }
    // When the last line of any kind arrived (monotonic clock).
    std::optional<engine::Duration> lastLineAt() const { return lastLineAt_; }

    // 2 s x 2^attempts, at most 30 s, plus up to a quarter of it taken from
    // the wall clock's millisecond.
    static engine::Duration reconnectDelay(int attempts, std::int64_t wallNowMicros);

private:
    class LineSink;
    enum class Retry { scheduled, immediate, resume };

    engine::Future<void> trackConnectAttempt(engine::Future<void> attempt);
    engine::Future<void> openStream(std::string url);
    engine::Future<void> establishConnection();
    engine::Future<void> refreshThenEstablish();
    engine::Future<void> runReconnect(Retry kind);
    void subscribe(const std::shared_ptr<HttpStreamingConnection>& connection);
    void processEvent(const std::string& name, std::string_view data, std::int64_t sequence);
    void handleProtocolViolation(const std::string& reason, std::size_t dataLength, const std::string& eventType);
    void handleStreamError(std::exception_ptr error);
    void handleStreamDone();
    void handleDisconnect(bool isAuthError = false);
    void scheduleReconnect();
    void dropConnection();
    void startWatchdog();
    void checkWatchdog();
    void adoptSession(const std::string& url);
    void publish(SseConnectionStatus status);
    void emit(GoAgentEvent event);
    std::string sessionIdForLog() const { return sessionId_.value_or("unknown"); }

    std::shared_ptr<HttpClientWrapper> httpClient_;
    // Delivered from the main loop by emit and publish, which drop what is
    // still queued once the service is disposed.
    engine::StreamController<GoAgentEvent> events_{true};
    engine::StreamController<SseConnectionStatus> status_{true};
    // The events of the chunk being read, already given a task that sends them.
    std::shared_ptr<std::vector<GoAgentEvent>> pendingEvents_;
    engine::Subscription subscription_;
    std::shared_ptr<HttpStreamingConnection> connection_;
    std::unique_ptr<LineSink> sink_;
    SseEventReader reader_;
    engine::Timer reconnectTimer_;
    engine::Timer heartbeatTimer_;
    std::optional<std::string> sessionId_;
    std::optional<std::string> url_;
    std::optional<std::string> lastEventId_;
    bool isConnected_ = false;
    std::optional<engine::Future<void>> connectAttempt_;
    std::uint64_t connectAttemptId_ = 0;
    bool shouldReconnect_ = true;
    bool disposed_ = false;
    int reconnectAttempts_ = 0;
    bool hasSynced_ = false;
    bool lastFailureWasAuth_ = false;
    std::optional<engine::Duration> lastLineAt_;
    // Bumped by disconnect and dispose, so an attempt that began before
    // ends without a word.
    std::uint64_t generation_ = 0;
    // Bumped whenever a response is dropped, so its late callbacks do nothing.
    std::uint64_t connectionId_ = 0;
};

}  // namespace vondi

/*
 * Keeps one server-sent event stream open for an agent session and passes its events and
 * connection status to listeners through posted tasks. A connect runs openStream and then
 * establishConnection, whose subscription feeds chunks to the reader; the reader calls back
 * through LineSink into processEvent. Failed attempts, broken payloads, silence and stream end
 * meet in handleDisconnect, which stops or arranges the next attempt. Two counters guard work that
 * outlives its purpose: generation_ changes on disconnect, connectionId_ whenever a connection is
 * dropped. The cursor in lastEventId_ survives reconnects and moves by acknowledgement, not by the
 * arrival of events.
 */
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/services/chat/sse_data_shape.h"

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>
#include <vector>

namespace vondi {

namespace sse_svc {
namespace {

constexpr std::size_t kStackLines = 5;

// The first of these events on a connection marks it as synced and sets the backoff to zero in
// processEvent. A name missing here would leave the retry delays growing across connections that
// did work.
bool isSnapshotClass(const std::string& name) {
    return name == "snapshot" || name == "runtime.snapshot" || name == "board.snapshot" ||
           name == "subagents.snapshot" || name == "transcript.snapshot" || name == "state_changed" ||
           name == "chat.changed";
}

// Tests the prefix alone, so "v2:abc" passes here although cursorNumber finds no number in it.
bool isV2Cursor(const std::string& text) { return text.rfind("v2:", 0) == 0; }

// The decimal number after "v2:", or none.
std::optional<std::int64_t> cursorNumber(std::string_view cursor) {
    if (cursor.rfind("v2:", 0) != 0) return std::nullopt;
    cursor.remove_prefix(3);
    // from_chars takes no leading plus, so one is removed first: "v2:+15" gives 15.
    if (!cursor.empty() && cursor.front() == '+') cursor.remove_prefix(1);
    std::int64_t number = 0;
    const char* end = cursor.data() + cursor.size();
    auto [at, error] = std::from_chars(cursor.data(), end, number);
    // The whole rest must be digits in range: "v2:", "v2:12x" and a number too large for 64 bits
    // give none. A negative number does parse, and the caller has to reject it.
    if (cursor.empty() || error != std::errc() || at != end) return std::nullopt;
    return number;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Cuts before the newline that ends the last wanted line: two lines of "a\nb\nc" end at index 3,
// giving "a\nb". Text with fewer newlines comes back whole.
std::string firstLines(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        end = text.find('\n', i == 0 ? 0 : end + 1);
        if (end == std::string::npos) return text;
    }
    return text.substr(0, end);
}

// The line goes in as an argument to "%s", so a percent sign in a cursor or message is not read as
// a format.
void trace(const std::string& line) { g_log("Quillory-SSE", G_LOG_LEVEL_DEBUG, "%s", line.c_str()); }

// Rethrows the stored exception to test its type, so classes derived from E match too. The pointer
// must not be null.
template <typename E>
bool failedWith(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace
}  // namespace sse_svc

// Hands the reader's lines, events and overruns to the service.
class GoAgentSseService::LineSink final : public SseEventSink {
public:
    // Holds a plain reference, which is valid because the service owns the sink through sink_.
    explicit LineSink(GoAgentSseService& service) : service_(service) {}
    // Any line counts as a sign of life, not just a complete event. Both the watchdog and
    // reconnectIfStale read this stamp.
    void onLine() override { service_.lastLineAt_ = engine::Clock::current().monotonicNow(); }
    void onEvent(const std::string& name, std::string_view data, std::int64_t sequence) override {
        service_.processEvent(name, data, sequence);
    }
    void onOversized(std::size_t dataLength, const std::string& eventName) override {
        service_.handleProtocolViolation("event exceeds " + std::to_string(maxEventDataBytes) + " bytes", dataLength,
                                         eventName);
    }

private:
    GoAgentSseService& service_;
};

// The sink merely stores the reference while the service is still being built. Instances must be
// owned by a shared_ptr, since the methods use shared_from_this and weak_from_this.
GoAgentSseService::GoAgentSseService(std::shared_ptr<HttpClientWrapper> httpClient)
    : httpClient_(std::move(httpClient)), sink_(std::make_unique<LineSink>(*this)) {}

// Nothing is published here: queued tasks and timers hold weak pointers, which no longer lock at
// this point.
GoAgentSseService::~GoAgentSseService() {
    subscription_.cancel();
    if (connection_) connection_->close();
}

// Doubles from 2 s to a 30 s cap: attempts 0, 1, 2, 3 give 2000, 4000, 8000, 16000 ms, and later
// ones 30000. Up to a quarter is then added, so that clients do not all return at once.
engine::Duration GoAgentSseService::reconnectDelay(int attempts, std::int64_t wallNowMicros) {
    // From 4 on the cap holds; 2^n is never computed past that.
    const std::int64_t base = attempts >= 4 ? 30000 : std::clamp<std::int64_t>(2000LL << std::max(attempts, 0), 2000, 30000);
    // The millisecond part of the wall clock serves as the random source. The second modulo keeps
    // it within 0 to 999 even for a negative clock value.
    const std::int64_t millisecond = ((wallNowMicros / 1000) % 1000 + 1000) % 1000;
    // With base 2000 and millisecond 500 this adds 250, for a delay of 2250 ms.
    const std::int64_t jitter = base * millisecond / 4000;
    return engine::milliseconds(base + jitter);
}

void GoAgentSseService::publish(SseConnectionStatus status) {
    if (disposed_) return;
    // Closes the current batch, so an event emitted after this status goes out in a later task
    // than the status. Without it, the event would join the earlier batch and overtake the status.
    pendingEvents_.reset();
    std::weak_ptr<GoAgentSseService> weak = weak_from_this();
    engine::postTask([weak, status] {
        auto self = weak.lock();
        if (self && !self->disposed_) self->status_.add(status);
    });
}

// Listeners never run inside the reader, so one that throws or disconnects
// cannot break the line being handled. The events of one chunk go out in one
// task, in the place the first of them would have had.
void GoAgentSseService::emit(GoAgentEvent event) {
    if (disposed_) return;
    if (!pendingEvents_) {
        pendingEvents_ = std::make_shared<std::vector<GoAgentEvent>>();
        std::weak_ptr<GoAgentSseService> weak = weak_from_this();
        engine::postTask([weak, batch = pendingEvents_] {
            auto self = weak.lock();
            if (!self) return;
            // Detach the batch before running listeners: an event emitted from within one then
            // starts a new batch instead of growing the vector being iterated.
            if (self->pendingEvents_ == batch) self->pendingEvents_.reset();
            for (GoAgentEvent& each : *batch) {
                // A listener may have disposed the service while handling the previous event; the
                // rest of the batch is then dropped.
                if (self->disposed_) return;
                self->events_.add(std::move(each));
            }
        });
    }
    pendingEvents_->push_back(std::move(event));
}

// Records the attempt so that connect and reconnectIfStale can see one is running. The id lets a
// finished attempt clear the slot just when no newer attempt or disconnect has taken its place.
engine::Future<void> GoAgentSseService::trackConnectAttempt(engine::Future<void> attempt) {
    const std::uint64_t id = ++connectAttemptId_;
    connectAttempt_ = attempt;
    std::weak_ptr<GoAgentSseService> weak = weak_from_this();
    attempt.onComplete([weak, id] {
        auto self = weak.lock();
        if (self && self->connectAttemptId_ == id) self->connectAttempt_.reset();
    });
    return attempt;
}

// A call made during another attempt waits for that one first. With the same URL it shares the
// outcome, error included; with a different URL, or if the stream is no longer connected, it goes
// on to open its own.
engine::Future<void> GoAgentSseService::connect(std::string url) {
    auto self = shared_from_this();
    if (disposed_) co_return;
    if (connectAttempt_) {
        // Compared before the wait, because url_ can change while this coroutine is suspended.
        const bool sameUrl = url_ == url;
        // A copy is awaited, since connectAttempt_ is reset when the attempt completes.
        engine::Future<void> inFlight = *connectAttempt_;
        std::exception_ptr failure;
        try {
            co_await inFlight;
        } catch (...) {
            failure = std::current_exception();
        }
        if (disposed_) co_return;
        if (failure && sameUrl) std::rethrow_exception(failure);
        if (!failure && sameUrl && isConnected_) co_return;
    }
    co_await trackConnectAttempt(openStream(std::move(url)));
}

// A missing cursor, or one without the v2 prefix, leaves the held cursor as it is, so a reconnect
// to the same session still resumes from it.
engine::Future<void> GoAgentSseService::connectWithCursor(std::optional<std::string> cursor, std::string url) {
    if (!disposed_) {
        // Must come before the cursor is stored, because a change of session clears lastEventId_.
        // When openStream adopts the same URL later, the id matches and the new cursor stays.
        adoptSession(url);
        if (cursor) {
            std::string kept(sse_svc::trimmed(*cursor));
            if (sse_svc::isV2Cursor(kept)) lastEventId_ = std::move(kept);
        }
    }
    return connect(std::move(url));
}

// Moves the cursor forward and not back: with "v2:12" held, "v2:9" is ignored and "v2:15" is
// stored. Text without a valid, non-negative number is ignored as well.
void GoAgentSseService::acknowledgeDurableCursor(std::string_view cursor) {
    const std::string_view text = sse_svc::trimmed(cursor);
    const std::optional<std::int64_t> number = sse_svc::cursorNumber(text);
    if (!number || *number < 0) return;
    if (lastEventId_ && sse_svc::isV2Cursor(*lastEventId_)) {
        // A held cursor with the prefix but no readable number counts as -1, so any valid
        // acknowledgement replaces it.
        const std::int64_t held = sse_svc::cursorNumber(*lastEventId_).value_or(-1);
        if (*number < held) return;
    }
    lastEventId_ = std::string(text);
}

void GoAgentSseService::adoptSession(const std::string& url) {
    std::string_view path = url;
    if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const std::size_t slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    const auto at = std::find(segments.begin(), segments.end(), "sessions");
    if (at == segments.end() || at + 1 == segments.end()) return;
    const std::string raw(*(at + 1));
    char* decoded = g_uri_unescape_string(raw.c_str(), nullptr);
    // GLib returns null for a malformed escape; the raw segment is then used as the id.
    std::string id = decoded ? decoded : raw;
    g_free(decoded);
    // A cursor belongs to one session, so another session must not be resumed with it. This is
    // also true on the first call, when no id is held.
    if (id != sessionId_) {
        lastEventId_.reset();
        reader_.clearEvent();
    }
    sessionId_ = std::move(id);
}

// The id changes first, so that callbacks of the old subscription already fail their live() check
// if cancelling or closing triggers them.
void GoAgentSseService::dropConnection() {
    ++connectionId_;
    subscription_.cancel();
    // connection_ is emptied before close runs, so a nested call finds nothing left to close.
    if (auto connection = std::exchange(connection_, nullptr)) connection->close();
    // Stopped, not reset: this may run from inside the reader.
    reader_.stop();
    reader_.clearEvent();
}

// A failure both reaches the caller and starts the retry path, so the service may still connect in
// the background after connect has thrown.
engine::Future<void> GoAgentSseService::openStream(std::string url) {
    auto self = shared_from_this();
    // A pending retry would otherwise fire during this attempt and open a second stream.
    reconnectTimer_.cancel();
    dropConnection();
    heartbeatTimer_.cancel();
    shouldReconnect_ = true;
    url_ = url;
    adoptSession(url);
    publish(SseConnectionStatus::connecting);
    logInfo("Connecting to SSE stream", Json::object({{"sessionId", sessionIdForLog()}, {"url", redactUrl(url)}}));
    const std::uint64_t generation = generation_;
    std::exception_ptr failure;
    try {
        co_await establishConnection();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // After a disconnect the failure belongs to an abandoned attempt. It must neither schedule a
    // retry nor reach the caller.
    if (disposed_ || generation != generation_) co_return;
    if (!sse_svc::failedWith<SseSessionGoneException>(failure)) {
        logError("SSE connection failed", Json::object({{"error", errorText(failure)}}));
    }
    handleDisconnect(sse_svc::failedWith<SseAuthenticationException>(failure));
    std::rethrow_exception(failure);
}

// Makes one attempt with url_ and the held cursor. On a refused status it throws with connection_
// still set; the callers then go through handleDisconnect, which closes it.
engine::Future<void> GoAgentSseService::establishConnection() {
    auto self = shared_from_this();
    const std::uint64_t generation = generation_;
    PreparedRequest request;
    request.method = "GET";
    request.url = url_.value_or("");
    request.headers = {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    if (lastEventId_ && sse_svc::isV2Cursor(*lastEventId_)) {
        request.headers.emplace_back("Last-Event-ID", *lastEventId_);
        sse_svc::trace("SSE: Reconnecting with Last-Event-ID: " + *lastEventId_);
    }
    std::shared_ptr<HttpStreamingConnection> connection;
    std::exception_ptr failure;
    try {
        connection = co_await httpClient_->openStreamingConnection(std::move(request));
    } catch (const AuthenticationError&) {
        // The exception type matters: the callers test for it to choose the immediate retry with a
        // token refresh.
        failure = std::make_exception_ptr(SseAuthenticationException("SSE auth failed"));
    } catch (const engine::TimeoutError&) {
        failure = std::make_exception_ptr(engine::TimeoutError("SSE connection timeout after 30 seconds"));
    } catch (...) {
        failure = std::current_exception();
    }
    // A disconnect came in between: whatever happened ends here, quietly.
    if (disposed_ || generation != generation_ || !shouldReconnect_) {
        if (connection) connection->close();
        co_return;
    }
    if (failure) std::rethrow_exception(failure);
    // Gives the new connection its own connectionId_, which subscribe captures below.
    dropConnection();
    connection_ = connection;
    const int status = connection->response().statusCode;
    if (status == 200) {
        isConnected_ = true;
        lastFailureWasAuth_ = false;
        // A 200 alone does not reset the backoff; that waits for a snapshot event. A server that
        // accepts and then drops the stream is thus still retried with growing delays.
        hasSynced_ = false;
        publish(SseConnectionStatus::connected);
        logInfo("SSE connected", Json::object({{"sessionId", sessionIdForLog()}}));
        // Stamped before the watchdog starts, so silence is measured from this connection and not
        // from the last line of the previous one.
        lastLineAt_ = engine::Clock::current().monotonicNow();
        startWatchdog();
        subscribe(connection);
        co_return;
    }
    const std::string statusText = std::to_string(status);
    // The refused cursor is dropped and the error below still thrown, so the scheduled retry asks
    // without Last-Event-ID rather than repeating the refusal.
    if (status == 400 && lastEventId_) {
        logWarning("SSE: Dropping cursor " + *lastEventId_ + " rejected with 400");
        lastEventId_.reset();
    }
    if (status == 401 || status == 403) throw SseAuthenticationException("SSE auth failed with status " + statusText);
    if (status == 404) {
        // Set before the throw, so handleDisconnect ends in the disconnected status instead of
        // arranging another attempt.
        shouldReconnect_ = false;
        logWarning("SSE: Session is gone; not reconnecting", Json::object({{"sessionId", sessionIdForLog()}}));
        GoAgentEvent gone;
        gone.type = GoAgentEventType::disconnected;
        gone.sessionId = sessionId_.value_or("");
        gone.sequence = 0;
        gone.error = "Session no longer exists";
        gone.timestamp = DateTime::now();
        emit(std::move(gone));
        pendingEvents_.reset();
        throw SseSessionGoneException("SSE session " + sessionIdForLog() + " no longer exists");
    }
    throw std::runtime_error("SSE connection failed with status " + statusText);
}

void GoAgentSseService::subscribe(const std::shared_ptr<HttpStreamingConnection>& connection) {
    std::weak_ptr<GoAgentSseService> weak = weak_from_this();
    const std::uint64_t id = connectionId_;
    // dropConnection left the reader stopped. Here no reader call is on the stack, so it can be
    // reset for the new stream.
    reader_.reset();
    // Yields the service just while this same connection is current; a late callback from a
    // replaced stream gets null.
    auto live = [weak, id]() -> std::shared_ptr<GoAgentSseService> {
        auto self = weak.lock();
        return self && !self->disposed_ && self->connectionId_ == id ? self : nullptr;
    };
    subscription_ = connection->response().stream.listen(
        [live](const Bytes& chunk) {
            auto self = live();
            if (!self) return;
            try {
                self->reader_.add(chunk, *self->sink_);
            } catch (...) {
                // Asked again because handling the chunk may have dropped the connection; a second
                // handleDisconnect would then act on its replacement.
                if (live()) self->handleStreamError(std::current_exception());
            }
            // Ends the batch with the chunk, so the next chunk's events get a task of their own.
            self->pendingEvents_.reset();
        },
        [live](std::exception_ptr error) {
            if (auto self = live()) self->handleStreamError(error);
        },
        [live] {
            auto self = live();
            if (!self) return;
            try {
                self->reader_.end(*self->sink_);
                self->pendingEvents_.reset();
            } catch (...) {
                self->pendingEvents_.reset();
                if (live()) self->handleStreamError(std::current_exception());
                return;
            }
            // The final event may itself have caused a disconnect, in which case the end of the
            // stream needs no further handling.
            if (live()) self->handleStreamDone();
        });
}

// Turns one payload into a typed event. Any exception on the way counts as a protocol violation
// and costs the connection, rather than skipping the event.
void GoAgentSseService::processEvent(const std::string& name, std::string_view data, std::int64_t sequence) {
    std::exception_ptr failure;
    try {
        JsonLimits limits;
        limits.maxDepth = maxJsonDepth;
        Json decoded = Json::parse(data, limits);
        Json object;
        if (decoded.is_object()) {
            object = std::move(decoded);
        } else if (decoded.is_array() && name == "snapshot") {
            object = Json::object({{"sessions", std::move(decoded)}});
        } else {
            throw FormatException("SSE event payload must be a JSON object, got " + jsonTypeName(decoded));
        }
        const Json* session = object.findMember("session_id");
        // An absent or null id is filled from the current session, so the decoder finds the member
        // present.
        if (!session || session->is_null()) object["session_id"] = sessionId_.value_or("");
        GoAgentEvent event = GoAgentEvent::fromSseData(name, object, sequence);
        if (!hasSynced_ && sse_svc::isSnapshotClass(name)) {
            hasSynced_ = true;
            reconnectAttempts_ = 0;
        }
        // Type and error text are copied out first, because emit takes the event by move.
        const GoAgentEventType type = event.type;
        const std::string errorTextOfEvent = event.error.value_or("unknown");
        emit(std::move(event));
        if (type == GoAgentEventType::close) {
            // The stream is not closed here. When it ends, handleDisconnect sees the flag and
            // publishes disconnected instead of reconnecting.
            shouldReconnect_ = false;
        } else if (type == GoAgentEventType::error) {
            logError("SSE error event received",
                     Json::object({{"error", errorTextOfEvent}, {"sessionId", sessionIdForLog()}}));
        }
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string text = errorText(failure);
    logError("Failed to parse SSE event",
             Json::object({{"eventType", name},
                           {"data", sseDataShapeForLog(data)},
                           {"error", text},
                           {"stack", sse_svc::firstLines(engine::captureStackText(), sse_svc::kStackLines)}}));
    handleProtocolViolation("malformed event payload: " + text, utf8CharacterCount(data), name);
}

void GoAgentSseService::handleProtocolViolation(const std::string& reason, std::size_t dataLength,
                                                const std::string& eventType) {
    logWarning("SSE protocol violation; reconnecting", Json::object({{"reason", reason},
                                                                     {"eventType", eventType},
                                                                     {"dataLength", std::to_string(dataLength)},
                                                                     {"sessionId", sessionIdForLog()}}));
    handleDisconnect();
}

void GoAgentSseService::handleStreamError(std::exception_ptr error) {
    logWarning("SSE stream error; reconnecting",
               Json::object({{"error", errorText(error)}, {"sessionId", sessionIdForLog()}}));
    handleDisconnect();
}

void GoAgentSseService::handleStreamDone() {
    logInfo("SSE stream closed", Json::object({{"sessionId", sessionIdForLog()},
                                               {"shouldReconnect", shouldReconnect_ ? "true" : "false"}}));
    handleDisconnect();
}

// The common end of a connection or failed attempt: it cleans up, then either stops, retries at
// once or schedules a retry. It can run from inside the reader, through processEvent.
void GoAgentSseService::handleDisconnect(bool isAuthError) {
    if (disposed_) return;
    isConnected_ = false;
    heartbeatTimer_.cancel();
    dropConnection();
    if (!shouldReconnect_) {
        publish(SseConnectionStatus::disconnected);
        return;
    }
    publish(SseConnectionStatus::reconnecting);
    // The first auth failure in a row gets a token refresh and an immediate retry; the second
    // falls through to the backoff, so a server that keeps refusing is not hit in a tight loop. A
    // 200 or a failure of another kind clears the flag.
    if (isAuthError && !lastFailureWasAuth_) {
        lastFailureWasAuth_ = true;
        logInfo("SSE auth error, refreshing token and retrying immediately",
                Json::object({{"sessionId", sessionIdForLog()}}));
        engine::unawaited(runReconnect(Retry::immediate));
        return;
    }
    lastFailureWasAuth_ = isAuthError;
    scheduleReconnect();
}

void GoAgentSseService::scheduleReconnect() {
    // A retry already waiting keeps its time, and the attempt count does not grow twice for it.
    if (reconnectTimer_.isActive()) return;
    // Computed before the increment, so the first retry uses exponent 0, about 2 s.
    const engine::Duration delay = reconnectDelay(reconnectAttempts_, engine::Clock::current().wallNowMicros());
    ++reconnectAttempts_;
    sse_svc::trace("SSE: Scheduling reconnect in " + std::to_string(static_cast<double>(delay.count()) / 1e6) + "s (attempt " +
          std::to_string(reconnectAttempts_) + ")");
    std::weak_ptr<GoAgentSseService> weak = weak_from_this();
    reconnectTimer_.start(delay, [weak] {
        auto self = weak.lock();
        // State may have changed during the delay, so the conditions are checked again when the
        // timer fires.
        if (!self || self->disposed_ || !self->shouldReconnect_ || !self->url_) return;
        engine::unawaited(self->runReconnect(Retry::scheduled));
    });
}

engine::Future<void> GoAgentSseService::refreshThenEstablish() {
    auto self = shared_from_this();
    const std::uint64_t generation = generation_;
    // A token the server refused may not have expired here yet: fresh
    // headers alone would send it again.
    std::exception_ptr failure;
    try {
        co_await httpClient_->refreshToken();
    } catch (...) {
        failure = std::current_exception();
    }
    // A disconnect during the refresh ends the retry here, before a request is opened.
    if (disposed_ || generation != generation_ || !shouldReconnect_) co_return;
    // A failed refresh is logged and the connection still tried; if the server refuses it again,
    // the backoff takes over.
    if (failure) logWarning("SSE: Token refresh failed: " + errorText(failure));
    co_await establishConnection();
}

// Failures are logged and handed to handleDisconnect instead of being thrown, which keeps the
// retry cycle going until a connection holds or shouldReconnect_ turns false.
engine::Future<void> GoAgentSseService::runReconnect(Retry kind) {
    auto self = shared_from_this();
    const std::uint64_t generation = generation_;
    std::exception_ptr failure;
    try {
        // Tracked like a caller's own connect, so a connect made meanwhile waits for this attempt
        // instead of racing it.
        co_await trackConnectAttempt(kind == Retry::immediate ? refreshThenEstablish() : establishConnection());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || disposed_ || generation != generation_) co_return;
    const char* prefix = kind == Retry::immediate ? "SSE: Immediate reconnect failed: "
                         : kind == Retry::resume  ? "SSE: Resume reconnect failed: "
                                                  : "SSE: Reconnect failed: ";
    logWarning(prefix + errorText(failure));
    handleDisconnect(sse_svc::failedWith<SseAuthenticationException>(failure));
}

// Leaves a connected stream alone if a line came within staleThreshold. Otherwise it replaces the
// stream, or skips the remaining backoff wait, and starts the delays from zero again.
engine::Future<void> GoAgentSseService::reconnectIfStale() {
    auto self = shared_from_this();
    if (disposed_ || !shouldReconnect_ || !url_ || attemptInFlight()) co_return;
    const engine::Duration now = engine::Clock::current().monotonicNow();
    const bool stale = !lastLineAt_ || now - *lastLineAt_ > staleThreshold;
    if (isConnected_ && !stale) co_return;
    logInfo("SSE stale after resume; reconnecting now",
            Json::object({{"sessionId", sessionIdForLog()}, {"wasConnected", isConnected_ ? "true" : "false"}}));
    reconnectTimer_.cancel();
    reconnectAttempts_ = 0;
    isConnected_ = false;
    heartbeatTimer_.cancel();
    dropConnection();
    publish(SseConnectionStatus::reconnecting);
    co_await runReconnect(Retry::resume);
}

void GoAgentSseService::startWatchdog() {
    std::weak_ptr<GoAgentSseService> weak = weak_from_this();
    heartbeatTimer_.start(heartbeatTimeout, [weak] {
        if (auto self = weak.lock()) self->checkWatchdog();
    });
}

// Lines only stamp the time; the timer looks at it when it fires and waits
// out the rest of the window, so a busy stream restarts no timer per line.
void GoAgentSseService::checkWatchdog() {
    if (disposed_ || !isConnected_) return;
    // If the last line came 10 s ago, the timer is restarted for heartbeatTimeout less 10 s, so it
    // fires when the window measured from that line runs out.
    const engine::Duration silence = engine::Clock::current().monotonicNow() - lastLineAt_.value_or(engine::Duration(0));
    if (silence < heartbeatTimeout) {
        std::weak_ptr<GoAgentSseService> weak = weak_from_this();
        heartbeatTimer_.start(heartbeatTimeout - silence, [weak] {
            if (auto self = weak.lock()) self->checkWatchdog();
        });
        return;
    }
    logWarning("SSE heartbeat timeout", Json::object({{"sessionId", sessionIdForLog()}}));
    handleDisconnect();
}

// Keeps url_, the session id and the cursor, so a later connect to the same session resumes where
// it was acknowledged.
void GoAgentSseService::disconnect() {
    if (disposed_) return;
    logInfo("Disconnecting SSE", Json::object({{"sessionId", sessionIdForLog()}}));
    shouldReconnect_ = false;
    // Attempts suspended in a request or token refresh compare this on waking and end without
    // touching newer state.
    ++generation_;
    heartbeatTimer_.cancel();
    reconnectTimer_.cancel();
    dropConnection();
    isConnected_ = false;
    // Forget the running attempt, so a new connect does not wait for it. The id change below keeps
    // its late completion from clearing a newer entry.
    connectAttempt_.reset();
    ++connectAttemptId_;
    publish(SseConnectionStatus::disconnected);
}

void GoAgentSseService::dispose() {
    if (disposed_) return;
    // Has to precede the flag, because disconnect returns at once when disposed_ is set.
    disconnect();
    disposed_ = true;
    // What is still queued is dropped; the final status goes out now.
    status_.add(SseConnectionStatus::disconnected);
    events_.close();
    status_.close();
}

}  // namespace vondi

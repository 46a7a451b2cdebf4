#pragma once

#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

typedef struct _SoupSession SoupSession;
typedef struct _SoupMessage SoupMessage;
typedef struct _GInputStream GInputStream;

// The layer between the wrapper and libsoup: sessions, one exchange on the
// main loop as a Future, time limits on engine::Clock, and the mapping of
// libsoup failures to HttpTransportError / engine::TimeoutError.
namespace vondi::http_io {

// A reference to a SoupSession.
class Session {
public:
    Session() = default;
    explicit Session(SoupSession* adopted) : session_(adopted, &unref) {}
    SoupSession* get() const { return session_.get(); }
    explicit operator bool() const { return session_ != nullptr; }
    // Cancels every request in flight on it.
    void abort() const;

private:
    static void unref(SoupSession* session);
    std::shared_ptr<SoupSession> session_;
};

// Over HTTP/1.1 each request in flight holds a connection of its own, and a
// request beyond the limit waits in libsoup's queue for one to come free
// (libsoup's default is 2 per host). Six per host is what browsers allow one
// origin: a screen's parallel loads and batches go out at once, and the
// server sees no more from one client than from a browser tab. Four hosts'
// worth in all (REST, storage, identity, one more) before anything queues.
constexpr int restConnectionsPerHost = 6;
constexpr int restConnections = 24;
// Event streams hold their connection for as long as they stay open, so
// they get a pool of their own and never take one that REST calls wait for.
// The limit is above the streams one window opens at once (notifications,
// agent sessions, one per open assessment), so a new stream does not wait
// for an old one to close either.
constexpr int streamConnectionsPerHost = 16;

// The system HTTP client: pooled connections close after 30 s idle,
// connecting gives up after 15 s (see Request), compressed replies are
// decoded. No I/O time-out of its own: the callers' limits run on engine::Clock.
Session createPlatformClient();
// The client for long-lived streamed replies: a connection pool apart from
// the platform client's.
Session createStreamClient();
// A session with the library's defaults but no I/O time-out, as the multipart upload uses.
Session createDefaultClient();

constexpr engine::Duration connectTimeout = std::chrono::seconds(15);

// One request. The headers are given per hop: a redirect to another origin
// drops Authorization and Cookie.
struct Request {
    std::string method;
    std::string url;
    HeaderList headers;
    std::optional<Bytes> body;
    // The multipart body carries its own Content-Type with the boundary.
    std::optional<std::string> bodyContentType;
    // 0: redirects come back as the 3xx reply.
    int maxRedirects = 0;
};

// The most a reply body may hold in memory: records and lists, and the files
// a caller downloads whole (a photo, a report, a drawing).
inline constexpr std::size_t maxRecordReplyBytes = std::size_t{32} << 20;
inline constexpr std::size_t maxFileReplyBytes = std::size_t{512} << 20;

enum class Limit {
    wholeReply,  // the time limit covers the headers and the whole body
    headers,     // the time limit covers only the wait for the headers
};

struct Options {
    std::optional<engine::Duration> timeout;
    Limit limit = Limit::wholeReply;
    std::string timeoutMessage = "timed out";
    engine::AbortSignal abort;
    // In place of Request::body: the body is read from this file as it is
    // sent, never held whole in memory.
    std::optional<std::string> bodyFile;
    // In place of Request::body: bytes the caller holds, sent as they are on
    // every hop, never copied (the upload of a large file).
    SharedBytes sharedBody;
    // send: a longer reply body fails with ReplyTooLargeError once the cap is
    // passed (or at once, when its declared length passes it); nothing of it is kept.
    std::size_t maxBodyBytes = maxRecordReplyBytes;
    // For a long-lived reply read as it comes (an event stream): a connection
    // of its own, so that a chunked body whose connection is cut between two
    // chunks ends in an HttpTransportError; libsoup reads that as the end.
    bool ownConnection = false;
};

class ReplyTooLargeError : public std::runtime_error {
public:
    explicit ReplyTooLargeError(std::size_t cap) : std::runtime_error(kText), cap_(cap) {}
    static constexpr const char* kText = "The server's reply was too large";
    std::size_t cap() const { return cap_; }

private:
    std::size_t cap_;
};

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names, repeats joined by ","
    Bytes body;
    std::string url;  // after redirects
};

// Sends request and reads the whole reply. Fails with engine::TimeoutError
// when the limit passes, engine::AbortedError when abort fires, or
// HttpTransportError.
engine::Future<Reply> send(Session session, Request request, Options options);

// An open reply whose body is still to be read.
struct OpenReply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string url;
    // Reads the body as chunks; owns the input stream.
    std::shared_ptr<class BodyReader> body;
};

// Sends request and gives the reply once its headers arrive; the body is read
// through OpenReply::body. abort cancels the request at any time, the body
// read included.
engine::Future<OpenReply> open(Session session, Request request, Options options);

// Reads the body of an OpenReply. Destroying it stops the read.
class BodyReader {
public:
    struct State;
    explicit BodyReader(std::shared_ptr<State> state);
    ~BodyReader();
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    // Reads until the end, calling onChunk for each piece; onEnd gets null at
    // the end of the body or after an abort or stop(), else the failure.
    // Callbacks run on the main loop; call once.
    void start(std::function<void(Bytes)> onChunk, std::function<void(std::exception_ptr)> onEnd);
    // Stops reading and cancels the request.
    void stop();

private:
    std::shared_ptr<State> state_;
};

// Maps a libsoup/GIO failure to the exception the error family understands.
std::exception_ptr transportError(const struct _GError* error);

}  // namespace vondi::http_io

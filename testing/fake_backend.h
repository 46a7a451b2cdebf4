#pragma once

#include "engine/async/clock.h"

#include "vondi_common/utils/json.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// Header fields in arrival order, repeats kept; names compare case-insensitively.
class Headers {
public:
    void add(std::string name, std::string value);
    // The first value of name.
    std::optional<std::string> get(std::string_view name) const;
    std::vector<std::string> getAll(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

struct MultipartPart {
    std::string name;
    std::optional<std::string> filename;
    std::string contentType;  // empty when the part names none
    std::string bytes;
};

struct LoggedRequest {
    std::string method;
    std::string path;      // exactly as sent, still percent-encoded
    std::string rawQuery;  // without the '?'; empty when there is none
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order, repeats kept
    std::map<std::string, std::string> params;               // decoded `:name` segments of the matched route
    Headers headers;
    std::string body;                  // the raw bytes
    std::vector<MultipartPart> parts;  // filled for multipart/form-data bodies

    // The first decoded value of a query parameter.
    std::optional<std::string> queryValue(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const { return headers.get(name); }
    // The first part with that form name, or nullptr.
    const MultipartPart* part(std::string_view name) const;
};

struct StreamChunk {
    engine::Duration delay{0};  // after the previous chunk (the first: after the headers)
    std::string data;
};

// What a route answers. Build one with the factories, then chain withHeader/after.
struct Reply {
    enum class Kind {
        Respond,      // status, headers and body
        Never,        // held until the test releases it or the backend goes away
        Drop,         // the connection closes without an answer
        EventStream,  // text/event-stream headers at once, then chunks over time
    };

    Kind kind = Kind::Respond;
    int status = 200;
    Headers headers;
    std::string contentType;  // empty: no Content-Type unless a header sets one
    std::string body;
    engine::Duration delay{0};  // on engine::Clock, before anything is sent
    std::vector<StreamChunk> chunks;
    bool closeAtEnd = true;  // event streams: end the response after the last chunk
    bool breakAtEnd = false;  // event streams: cut the connection after the last chunk instead

    static Reply json(int status, const vondi::Json& body);
    // A string literal would become a JSON string; send JSON text through text().
    static Reply json(int status, const char*) = delete;
    static Reply text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
    static Reply empty(int status);
    static Reply never();
    static Reply drop();
    static Reply eventStream(std::vector<StreamChunk> chunks, bool closeAtEnd = true);
    // An event stream whose connection is cut after the last chunk, inside
    // the body: the client sees a transport error, not an end. (Its body is
    // sent with a length it never reaches; see EventStream::breakOff for a
    // chunked body cut between chunks.)
    static Reply brokenEventStream(std::vector<StreamChunk> chunks);

    // Appends a header; repeats stay separate header lines (several Set-Cookie).
    Reply& withHeader(std::string name, std::string value);
    Reply& after(engine::Duration delay);
};

class FakeBackend;

// The live response of an event-stream reply. The test may push chunks and
// close it while it is open.
class EventStream {
public:
    // Throws std::logic_error when the stream is no longer open.
    void push(std::string data);
    // Ends the response; pending scripted chunks are dropped. No-op when closed.
    void close();
    // Cuts the connection once what was pushed has been written; pending
    // scripted chunks are dropped. On a chunked stream the cut falls between
    // two chunks, with no closing chunk (libsoup itself reads that as an end);
    // on one from brokenEventStream, inside the announced length. No-op when
    // closed.
    void breakOff();
    // False once closed by the script or the test, after the client went away,
    // or after the backend was destroyed.
    bool isOpen() const;
    // Open, but the client has closed its end already: the server learns
    // that only on a later write, this looks at the socket now.
    bool peerClosed() const;
    // The path of the request it answers, exactly as sent.
    const std::string& path() const;

    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream();

private:
    friend class FakeBackend;
    struct State;
    EventStream();
    std::unique_ptr<State> state_;
};

// An HTTP server on 127.0.0.1 (ephemeral port) served from the test's GLib
// main loop. Routes answer with scripted replies; every request is logged.
class FakeBackend {
public:
    using Handler = std::function<Reply(const LoggedRequest&)>;

    FakeBackend();
    // Ends held requests and open streams by closing their connections.
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    // Routes match in the order added; the first match answers. A pattern is
    // an absolute path in its sent (percent-encoded) form; a `:name` segment
    // matches one non-empty segment and is logged decoded in params; a final
    // `*` segment matches the rest of the path, possibly nothing. Unmatched
    // requests get 404 with a JSON body. Throws std::invalid_argument for a
    // bad method or pattern.
    void on(std::string method, std::string pattern, Reply reply);
    void on(std::string method, std::string pattern, Handler handler);
    // One reply per request in order; then `then`, or the last reply again.
    void onSequence(std::string method, std::string pattern, std::vector<Reply> replies,
                    std::optional<Reply> then = std::nullopt);

    // The reply the routes give request (params filled from the route that
    // matches), as if it had arrived, with nothing logged or sent: routes kept
    // behind another server's. A handler's exception comes through.
    Reply answer(LoggedRequest request);

    // Every request in arrival order, matched or not.
    const std::deque<LoggedRequest>& requests() const;
    // Requests whose raw path equals path.
    std::vector<LoggedRequest> requestsTo(std::string_view path) const;
    std::vector<LoggedRequest> requestsTo(std::string_view method, std::string_view path) const;
    // Pumps the main loop until count requests have arrived; false when the
    // real-time limit passes first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Requests held by never() replies.
    std::size_t pendingCount() const;
    // Answers every held request with reply (which may be a drop, not never()).
    void releasePending(Reply reply);
    // Answers only the oldest held request; false when none is held.
    bool releaseOldestPending(Reply reply);
    // Answers the oldest held request that matches: parallel requests reach
    // the server in no promised order. False when none matches.
    bool releaseOldestPending(const std::function<bool(const LoggedRequest&)>& matches, Reply reply);

    // Requests matching method and pattern (as on() takes them) are answered
    // by their route as usual, so whatever the route keeps is kept, but the
    // answer is held, counted by pendingCount(), until releaseHeldAnswers()
    // sends it (releasePending answers them with its reply instead). A client
    // that goes away first never gets it: a save the service made whose
    // client died before hearing of it.
    void holdAnswers(std::string method, std::string pattern);
    void stopHoldingAnswers();
    // Sends the held answers; how many there were.
    std::size_t releaseHeldAnswers();

    // Event streams in the order they opened.
    const std::vector<std::shared_ptr<EventStream>>& streams() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace testing_support

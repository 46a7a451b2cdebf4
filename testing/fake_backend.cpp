/*
 * Runs a small HTTP server on a loopback port for tests: it logs each request as the client sent
 * it and answers from a table of routes. An accepted connection is wrapped so that its bytes pass
 * a RequestFraming on their way into libsoup; serve() then logs the request, finds the first
 * matching route and gets its reply. A plain reply without delay is written at once. Anything else
 * becomes an Exchange, a paused message that schedule() and deliver() finish later, by timer,
 * posted task or release from the test. Event streams stay attached to their exchange until they
 * are completed, cut or abandoned by the client. Late callbacks look an exchange up by id, because
 * the client may have gone in the meantime.
 */
#include "testing/fake_backend.h"

#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "testing/loop.h"
#include "testing/request_framing.h"

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

// A pass-through converter on each accepted connection's input that feeds
// the bytes to a RequestFraming, so targets are logged exactly as sent.
struct QuilloryRequestTap {
    // Must stay the first member: GObject casts between this struct and its parent by address.
    GObject parent;
    // A pointer to a heap-allocated shared_ptr, because GObject allocates the instance as raw
    // memory and runs no C++ constructors or destructors. accept() sets it right after creation,
    // before any byte is read; finalize deletes it.
    std::shared_ptr<testing_support::RequestFraming>* framing;
};
struct QuilloryRequestTapClass {
    GObjectClass parent;
};

// Declared ahead because the type definition macro below names it.
static void quillory_request_tap_converter_init(GConverterIface* iface);
G_DEFINE_TYPE_WITH_CODE(QuilloryRequestTap, quillory_request_tap, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_CONVERTER, quillory_request_tap_converter_init))

static void quillory_request_tap_init(QuilloryRequestTap* self) { self->framing = nullptr; }

// Gives up the tap's share of the framing; the connections map may still hold the other one. The
// parent's finalize has to be called last, as it ends the GObject part of the instance.
static void quillory_request_tap_finalize(GObject* object) {
    delete reinterpret_cast<QuilloryRequestTap*>(object)->framing;
    G_OBJECT_CLASS(quillory_request_tap_parent_class)->finalize(object);
}

static void quillory_request_tap_class_init(QuilloryRequestTapClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = quillory_request_tap_finalize;
}

// Copies as many bytes as fit and shows the framing the same bytes. With 10 bytes of input and
// room for 4, it copies and feeds 4 and reports 4 read; the other 6 are offered again on a later
// call, so the framing sees each byte once and in order.
static GConverterResult quillory_request_tap_convert(GConverter* converter, const void* in, gsize inSize, void* out,
                                                     gsize outSize, GConverterFlags flags, gsize* bytesRead,
                                                     gsize* bytesWritten, GError** error) {
    gsize n = std::min(inSize, outSize);
    // Claiming success with nothing copied would make no progress; this error tells the caller to
    // come back with a larger buffer.
    if (n == 0 && inSize > 0) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE, "no room in the output buffer");
        return G_CONVERTER_ERROR;
    }
    // Empty input that is neither the end nor a flush: the converter stream takes this error as a
    // request to read more from the socket.
    if (n == 0 && !(flags & (G_CONVERTER_INPUT_AT_END | G_CONVERTER_FLUSH))) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "need more input");
        return G_CONVERTER_ERROR;
    }
    std::memcpy(out, in, n);
    (*reinterpret_cast<QuilloryRequestTap*>(converter)->framing)->feed(std::string_view(static_cast<const char*>(in), n));
    *bytesRead = *bytesWritten = n;
    // The end may be reported only when all the input was copied. If the output was too small, the
    // result is "converted" and the remainder comes in another call.
    if (n == inSize && (flags & G_CONVERTER_INPUT_AT_END)) return G_CONVERTER_FINISHED;
    if (n == inSize && (flags & G_CONVERTER_FLUSH)) return G_CONVERTER_FLUSHED;
    return G_CONVERTER_CONVERTED;
}

// The interface requires a reset, but the tap has no conversion state of its own to rewind, and
// the framing keeps its position.
static void quillory_request_tap_reset(GConverter*) {}

static void quillory_request_tap_converter_init(GConverterIface* iface) {
    iface->convert = quillory_request_tap_convert;
    iface->reset = quillory_request_tap_reset;
}

namespace testing_support {
namespace {

// Keeps empty pieces, so "a//b" gives "a", "", "b" and an empty text gives one empty piece. The
// result is therefore never empty, which makeRoute() relies on when it looks at the last segment.
// The pieces are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// Percent-decodes to raw bytes; nullopt for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text) {
    GBytes* bytes = g_uri_unescape_bytes(text.data(), static_cast<gssize>(text.size()), nullptr, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may return a null pointer for empty data, which std::string must not be given. The
    // explicit size keeps zero bytes that came from "%00".
    std::string decoded(data ? data : "", size);
    g_bytes_unref(bytes);
    return decoded;
}

// Decodes form-style fields in the order sent, duplicates included. "a=1+2%2B3&b" gives ("a", "1
// 2+3") and ("b", ""). Only the first '=' separates, so "k=x=y" has the value "x=y"; empty pieces,
// as in "a&&b", are skipped.
std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view raw) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (std::string_view piece : split(raw, '&')) {
        if (piece.empty()) continue;
        std::size_t eq = piece.find('=');
        auto decode = [](std::string_view part) {
            std::string text(part);
            for (char& c : text) {
                // Has to come before percent-decoding, or a plus sign sent as "%2B" would turn
                // into a space as well.
                if (c == '+') c = ' ';
            }
            // A malformed escape such as "100%" does not lose the field: its text is kept
            // undecoded, apart from the plus signs already replaced.
            return percentDecode(text).value_or(text);
        };
        if (eq == std::string_view::npos) {
            fields.emplace_back(decode(piece), "");
        } else {
            fields.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
        }
    }
    return fields;
}

// Returns no parts for a body that is not multipart/form-data. The parts hold copies of names and
// bytes, so they outlive both the libsoup multipart object and the body.
std::vector<MultipartPart> parseMultipart(SoupMessageHeaders* headers, GBytes* body) {
    const char* type = soup_message_headers_get_content_type(headers, nullptr);
    if (!type || g_ascii_strcasecmp(type, "multipart/form-data") != 0) return {};
    SoupMultipart* multipart = soup_multipart_new_from_message(headers, body);
    // A malformed body is logged with no parts; the raw bytes are still there.
    if (!multipart) return {};
    std::vector<MultipartPart> parts;
    for (int i = 0; i < soup_multipart_get_length(multipart); ++i) {
        SoupMessageHeaders* partHeaders = nullptr;
        GBytes* partBody = nullptr;
        // The headers and body handed out here still belong to multipart, so they are not released
        // one by one and must be copied before soup_multipart_free().
        if (!soup_multipart_get_part(multipart, i, &partHeaders, &partBody)) continue;
        MultipartPart part;
        char* disposition = nullptr;
        GHashTable* params = nullptr;
        // On success the disposition string and the parameter table belong to the caller, hence
        // the two releases below. A part without this header is still logged, with its name left
        // empty.
        if (soup_message_headers_get_content_disposition(partHeaders, &disposition, &params)) {
            if (auto* name = static_cast<const char*>(g_hash_table_lookup(params, "name"))) part.name = name;
            if (auto* filename = static_cast<const char*>(g_hash_table_lookup(params, "filename"))) {
                part.filename = filename;
            }
            g_free(disposition);
            g_hash_table_destroy(params);
        }
        if (const char* partType = soup_message_headers_get_one(partHeaders, "Content-Type")) part.contentType = partType;
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(partBody, &size));
        part.bytes.assign(data ? data : "", size);
        parts.push_back(std::move(part));
    }
    soup_multipart_free(multipart);
    return parts;
}

// Builds the log entry from the raw target instead of the URI libsoup has parsed, so path and
// rawQuery keep their percent escapes. "/a%20b?x=1#y" gives the path "/a%20b", the raw query "x=1"
// and one decoded field.
LoggedRequest readRequest(SoupServerMessage* msg, std::string_view target) {
    LoggedRequest request;
    request.method = soup_server_message_get_method(msg);
    // The fragment goes first, so a '?' inside it is not taken for the start of a query. Without a
    // '#', the npos length keeps the whole target.
    target = target.substr(0, target.find('#'));
    std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string_view::npos) {
        request.rawQuery = target.substr(question + 1);
        request.query = decodeQuery(request.rawQuery);
    }
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) { static_cast<Headers*>(data)->add(name, value); },
        &request.headers);
    // Flattening gives one contiguous block, used both for the logged raw body and for the
    // multipart parser. It is released only after both have made their copies.
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    request.body.assign(data ? data : "", size);
    request.parts = parseMultipart(headers, body);
    g_bytes_unref(body);
    return request;
}

// Appending keeps repeated headers such as several Set-Cookie lines. A non-empty contentType then
// replaces any Content-Type among them, while an empty one leaves such a header as it is.
void writeStatusAndHeaders(SoupServerMessage* msg, const Reply& reply) {
    soup_server_message_set_status(msg, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : reply.headers.entries()) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!reply.contentType.empty()) soup_message_headers_replace(headers, "Content-Type", reply.contentType.c_str());
}

// The body is copied because the reply may be destroyed before libsoup has written it. This does
// not resume a paused message: deliver() does so itself, and serve() calls this on a message it
// never paused.
void writeReply(SoupServerMessage* msg, const Reply& reply) {
    writeStatusAndHeaders(msg, reply);
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, reply.body.data(),
                             reply.body.size());
}

void validate(const Reply& reply) {
    if (reply.status < 100 || reply.status > 599) {
        throw std::invalid_argument("reply status must be 100..599, got " + std::to_string(reply.status));
    }
}

// One method and path pattern with its handler. The pattern is split once, at registration; each
// request path is split before it is decoded, so an escaped slash stays inside its segment.
struct Route {
    std::string method;
    std::vector<std::string> segments;  // literal text, or ":name"
    bool wildcard = false;
    FakeBackend::Handler answer;

    // The decoded parameters when path matches.
    std::optional<std::map<std::string, std::string>> match(const std::vector<std::string_view>& path) const {
        if (wildcard ? path.size() < segments.size() : path.size() != segments.size()) return std::nullopt;
        std::map<std::string, std::string> params;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const std::string& segment = segments[i];
            if (segment.starts_with(':')) {
                // A parameter must be non-empty and well escaped. For "/items/:id", the path
                // "/items/a%2Fb" gives id "a/b", while "/items/" and "/items/%zz" do not match.
                // Literal segments are compared with the path as sent, without decoding.
                auto value = path[i].empty() ? std::nullopt : percentDecode(path[i]);
                if (!value) return std::nullopt;
                params[segment.substr(1)] = std::move(*value);
            } else if (segment != path[i]) {
                return std::nullopt;
            }
        }
        return params;
    }
};

// Parses a pattern and throws on a malformed one, so the mistake shows where the route is added
// and not later as a puzzling 404.
Route makeRoute(std::string method, const std::string& pattern, FakeBackend::Handler answer) {
    if (method.empty()) throw std::invalid_argument("route method is empty");
    if (!pattern.starts_with('/')) throw std::invalid_argument("route pattern must start with '/': " + pattern);
    if (pattern.find_first_of("?#") != std::string::npos) {
        throw std::invalid_argument("route pattern must be a path without query or fragment: " + pattern);
    }
    Route route{std::move(method), {}, false, std::move(answer)};
    for (std::string_view segment : split(std::string_view(pattern).substr(1), '/')) route.segments.emplace_back(segment);
    if (route.segments.back() == "*") {
        route.wildcard = true;
        route.segments.pop_back();
    }
    for (const auto& segment : route.segments) {
        if (segment.find('*') != std::string::npos) {
            throw std::invalid_argument("'*' may only be the whole last segment: " + pattern);
        }
        if (segment == ":") throw std::invalid_argument("path parameter without a name: " + pattern);
    }
    return route;
}

}  // namespace

// --- Headers, LoggedRequest, Reply ---

void Headers::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

// Ignores case in the name and returns the first value when the header is repeated; getAll() gives
// them all, in order.
std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [key, value] : entries_) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> Headers::getAll(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : entries_) {
        if (equalsIgnoreCase(key, name)) values.push_back(value);
    }
    return values;
}

// Names are compared exactly, after decoding, and the first of several equal names wins. A field
// without '=' gives an empty string, while an absent one gives nullopt.
std::optional<std::string> LoggedRequest::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// The pointer refers into this request's parts, so it is valid only as long as the request itself;
// do not keep it from a temporary copy.
const MultipartPart* LoggedRequest::part(std::string_view name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

Reply Reply::json(int status, const vondi::Json& body) {
    return text(status, body.dump(), "application/json");
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

Reply Reply::empty(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

// A reply that leaves the request unanswered: schedule() marks its exchange as held, until the
// test releases it or the client gives up.
Reply Reply::never() {
    Reply reply;
    reply.kind = Kind::Never;
    return reply;
}

Reply Reply::drop() {
    Reply reply;
    reply.kind = Kind::Drop;
    return reply;
}

Reply Reply::eventStream(std::vector<StreamChunk> chunks, bool closeAtEnd) {
    Reply reply;
    reply.kind = Kind::EventStream;
    reply.contentType = "text/event-stream";
    reply.chunks = std::move(chunks);
    reply.closeAtEnd = closeAtEnd;
    return reply;
}

// closeAtEnd is off because the stream must not end properly: after the last chunk the connection
// is cut inside the body, so the client sees a transport error instead of an end.
Reply Reply::brokenEventStream(std::vector<StreamChunk> chunks) {
    Reply reply = eventStream(std::move(chunks), false);
    reply.breakAtEnd = true;
    return reply;
}

Reply& Reply::withHeader(std::string name, std::string value) {
    headers.add(std::move(name), std::move(value));
    return *this;
}

// Sets the delay, replacing an earlier one, and returns the reply for chaining. It counts from the
// moment the reply is scheduled; a never() reply ignores it.
Reply& Reply::after(engine::Duration by) {
    delay = by;
    return *this;
}

// --- EventStream ---

struct EventStream::State {
    std::string path;                  // of the request it answers, as sent
    SoupServerMessage* msg = nullptr;  // null once the response has ended
    std::deque<StreamChunk> script;
    bool closeAtEnd = true;
    bool breakAtEnd = false;
    engine::Timer timer;
    // Cuts the connection (set by the backend when the stream opens).
    std::function<void()> cut;
    // Signal handler id, 0 while not connected; it must be disconnected while msg is still known.
    gulong wroteHandler = 0;
    // The connection's socket, valid while msg is (soup keeps it open until then).
    int fd = -1;
    // Chunks handed to libsoup and chunks it reports as written. A break waits until the two are
    // equal.
    std::size_t appended = 0;
    std::size_t written = 0;
    // Set once a break was asked for, so that each further written chunk tries the cut again.
    bool breakPending = false;

    // Needs an open stream. libsoup stops a response that has run out of body, so each new chunk
    // has to resume it, or the data would sit unsent.
    void append(const std::string& data) {
        soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, data.data(),
                                 data.size());
        ++appended;
        soup_server_message_unpause(msg);
    }

    // Must be connected before the first chunk is appended; a chunk written unseen would keep
    // written below appended for good, and a break would never happen.
    void watchWrites() {
        wroteHandler = g_signal_connect(msg, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                                            auto* state = static_cast<State*>(data);
                                            ++state->written;
                                            if (state->breakPending) state->breakOff();
                                        }),
                                        this);
    }

    // Waits until every appended chunk is on the wire: cutting earlier would
    // lose them.
    void breakOff() {
        // This can run several times for one break: first on request, then after each written
        // chunk. With 3 chunks appended and 1 written it returns early here and on the next
        // signal, and cuts on the one after. Scripted chunks that were not yet appended are
        // dropped.
        if (!msg) return;
        script.clear();
        timer.cancel();
        breakPending = true;
        if (written < appended) return;
        // Taking the function out first makes the cut happen once: a repeated call finds it empty
        // and posts nothing.
        auto cutNow = std::move(cut);
        cut = nullptr;
        if (cutNow) {
            // Not inside the server's own signal: it still uses the connection.
            engine::postTask(std::move(cutNow));
        }
    }

    // Sends the chunks that are due and waits on the clock for the next.
    void runScript() {
        while (msg && !script.empty()) {
            // Each delay counts from the chunk before it. Delays of 0, 100 ms and 100 ms send at
            // once, at 100 ms and at 200 ms.
            if (script.front().delay > engine::Duration(0)) {
                timer.start(script.front().delay, [this] {
                    // The wait is over, so the delay is cleared; otherwise the next run would
                    // start the same wait again.
                    script.front().delay = engine::Duration(0);
                    runScript();
                });
                return;
            }
            append(script.front().data);
            script.pop_front();
        }
        // A break takes precedence over a proper end. With neither flag set, the stream stays open
        // after its script, for push() and close().
        if (msg && breakAtEnd) {
            breakOff();
        } else if (msg && closeAtEnd) {
            finish();
        }
    }

    // Ends the chunked body properly. The stream counts as closed from here on, even though
    // libsoup may still be writing; the exchange itself stays until the message's "finished"
    // signal.
    void finish() {
        soup_message_body_complete(soup_server_message_get_response_body(msg));
        soup_server_message_unpause(msg);
        detach();
    }

    // Cuts every tie to the message, so that a stream the test still holds cannot touch it after
    // libsoup has let go. The signal handler goes first, as that needs msg. Repeated calls do no
    // harm, which matters because finish(), forget() and the backend's destructor can all reach
    // the same stream.
    void detach() {
        if (msg && wroteHandler) g_signal_handler_disconnect(msg, wroteHandler);
        wroteHandler = 0;
        msg = nullptr;
        timer.cancel();
        script.clear();
        cut = nullptr;
        breakPending = false;
    }
};

EventStream::EventStream() : state_(std::make_unique<State>()) {}

EventStream::~EventStream() = default;

// Sends at once, ahead of scripted chunks that are still waiting for their delay. Throws when the
// stream has ended for any reason, including a client that disconnected.
void EventStream::push(std::string data) {
    if (!state_->msg) throw std::logic_error("event stream is closed");
    state_->append(data);
}

// Does nothing on a stream that has already ended. Scripted chunks not sent yet are discarded.
void EventStream::close() {
    if (state_->msg) state_->finish();
}

void EventStream::breakOff() { state_->breakOff(); }

bool EventStream::isOpen() const { return state_->msg != nullptr; }

// Looks at the socket without consuming a byte or blocking. A result of 0 means the client has
// shut its side; EAGAIN or EWOULDBLOCK means it is connected but silent; waiting bytes also count
// as connected. An ended stream gives false, so combine this with isOpen().
bool EventStream::peerClosed() const {
    if (!state_->msg || state_->fd < 0) return false;
    char byte = 0;
    const ssize_t n = recv(state_->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

const std::string& EventStream::path() const { return state_->path; }

// --- FakeBackend ---

struct FakeBackend::Impl : std::enable_shared_from_this<FakeBackend::Impl> {
    // A request the server is still answering on our behalf: paused, delayed,
    // held or streaming. It ends with the message's "finished" signal.
    struct Exchange {
        // A plain pointer is enough: the Impl owns its exchanges and forgets them all before it
        // goes.
        Impl* impl = nullptr;
        // Never reused. Delayed work keeps this number instead of a pointer, since the exchange
        // may be gone by the time it runs.
        std::uint64_t id = 0;
        SoupServerMessage* msg = nullptr;
        gulong finishedHandler = 0;
        engine::Timer timer;
        // True while the exchange waits for the test, either because the route said never() or
        // because holdAnswers() applies. Delayed replies and open streams are not held.
        bool held = false;
        // The route's own answer, held by holdAnswers until released.
        std::optional<Reply> answered;
        std::string path;  // as sent
        std::shared_ptr<EventStream> stream;
        // Its entry in the log, which only grows (a deque keeps references).
        const LoggedRequest* request = nullptr;
    };

    SoupServer* server = nullptr;
    // Accepts connections itself so each one's bytes pass a RequestFraming on
    // their way to the server.
    GSocketService* service = nullptr;
    // Keyed by the client's port: every client is on loopback.
    std::map<guint16, std::shared_ptr<RequestFraming>> connections;
    // The socket of each connection by its client port.
    std::map<guint16, int> socketFds;
    std::string baseUrl;
    std::deque<Route> routes;  // a deque: handlers may add routes while one runs
    std::deque<Route> heldAnswers;  // patterns whose answers are held
    std::deque<LoggedRequest> log;
    // Ordered by id, which is the order of arrival; the release functions depend on that to serve
    // the oldest first.
    std::map<std::uint64_t, std::unique_ptr<Exchange>> exchanges;
    std::uint64_t nextExchangeId = 1;
    // In opening order. Ended streams stay in the list, detached, so tests can still ask for their
    // path and state.
    std::vector<std::shared_ptr<EventStream>> streams;

    ~Impl() {
        while (!exchanges.empty()) forget(exchanges.begin()->first);
        // The exchanges were forgotten first, so closing the connections below sends no "finished"
        // signal into this half-destroyed object. Detaching matters because tests may hold streams
        // longer than the backend lives.
        for (auto& stream : streams) stream->state_->detach();
        if (service) {
            g_socket_service_stop(service);
            g_socket_listener_close(G_SOCKET_LISTENER(service));
            g_signal_handlers_disconnect_by_data(service, this);
            g_object_unref(service);
        }
        // Closes every client connection, so held requests and open streams end now.
        if (server) {
            soup_server_disconnect(server);
            g_object_unref(server);
        }
    }

    void listen() {
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        // Port 0 lets the system choose a free port, so several backends can run side by side; the
        // port chosen is read back from the effective address.
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        GSocketAddress* effective = nullptr;
        GError* error = nullptr;
        bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error);
        g_object_unref(address);
        g_object_unref(loopback);
        if (!listening) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("fake backend cannot listen: " + message);
        }
        baseUrl = "http://127.0.0.1:" + std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective)));
        g_object_unref(effective);
        g_signal_connect(service, "incoming",
                         G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) -> gboolean {
                             static_cast<Impl*>(data)->accept(connection);
                             // Marks the connection as handled, so no further "incoming" handlers
                             // run for it.
                             return TRUE;
                         }),
                         this);
        g_socket_service_start(service);
    }

    void accept(GSocketConnection* connection) {
        GSocket* socket = g_socket_connection_get_socket(connection);
        GSocketAddress* local = g_socket_get_local_address(socket, nullptr);
        GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr);
        if (local && remote) {
            // Small replies must not wait out Nagle against the client's delayed ACK.
            g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
            // Shared between the tap, which feeds it bytes, and the connections map, where
            // rawTarget() finds it by client port. A later connection from the same port replaces
            // the entry.
            auto framing = std::make_shared<RequestFraming>();
            connections[g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote))] = framing;
            socketFds[g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote))] = g_socket_get_fd(socket);
            auto* tap = static_cast<QuilloryRequestTap*>(g_object_new(quillory_request_tap_get_type(), nullptr));
            tap->framing = new std::shared_ptr<RequestFraming>(framing);
            // Only the input is converted; replies go out through the connection's own output
            // stream. The joined stream is then presented as a socket connection, which keeps the
            // real socket reachable for the server.
            GInputStream* input =
                g_converter_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)), G_CONVERTER(tap));
            GIOStream* joined = g_simple_io_stream_new(input, g_io_stream_get_output_stream(G_IO_STREAM(connection)));
            GSocketConnection* wrapped = g_tcp_wrapper_connection_new(joined, socket);
            // The accepted connection closes the socket once disposed: it lives as long as the wrapper.
            g_object_set_data_full(G_OBJECT(wrapped), "quillory-accepted", g_object_ref(connection), g_object_unref);
            GError* error = nullptr;
            // A failure here is only warned about. Either way the local references are dropped
            // below, as each wrapper holds its own on what it wraps.
            if (!soup_server_accept_iostream(server, G_IO_STREAM(wrapped), local, remote, &error)) {
                g_warning("fake backend cannot take a connection: %s", error->message);
                g_error_free(error);
            }
            g_object_unref(wrapped);
            g_object_unref(joined);
            g_object_unref(input);
            g_object_unref(tap);
        }
        g_clear_object(&local);
        g_clear_object(&remote);
    }

    // The request-target exactly as the client sent it.
    std::string rawTarget(SoupServerMessage* msg) {
        GSocketAddress* remote = soup_server_message_get_remote_address(msg);
        if (remote && G_IS_INET_SOCKET_ADDRESS(remote)) {
            auto it = connections.find(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote)));
            if (it != connections.end()) {
                if (auto target = it->second->takeTarget()) return *target;
            }
        }
        // Every connection passes accept(), so this means a framing bug: log the decoded form.
        g_warning("fake backend lost the raw target of a request; logging it decoded");
        // Fallback from libsoup's parsed URI: usable for routing, but escapes in it may differ
        // from what the client sent.
        GUri* uri = soup_server_message_get_uri(msg);
        const char* query = g_uri_get_query(uri);
        return std::string(g_uri_get_path(uri)) + (query ? std::string("?") + query : "");
    }

    // Routes are tried in the order added and the first match wins, so a specific route has to be
    // added before a wildcard that covers it. The parameters are stored in the request itself and
    // so appear in the log too. Targets not starting with '/' get the 404.
    Reply answer(LoggedRequest& request) {
        if (!request.path.starts_with('/')) return notFound(request);
        auto path = split(std::string_view(request.path).substr(1), '/');
        for (auto& route : routes) {
            if (route.method != request.method) continue;
            if (auto params = route.match(path)) {
                request.params = std::move(*params);
                // The handler may add routes, which invalidates deque iterators but not the
                // reference to this route. That works because the loop returns right after the
                // call and never advances.
                Reply reply = route.answer(request);
                // A handler's reply cannot be checked at registration. A bad status throws here,
                // and serve() turns that into a 500.
                validate(reply);
                return reply;
            }
        }
        return notFound(request);
    }

    // Uses the same matching as the routes, but on its own list; the matched parameters are
    // discarded.
    bool holdsAnswerTo(const LoggedRequest& request) const {
        if (!request.path.starts_with('/')) return false;
        auto path = split(std::string_view(request.path).substr(1), '/');
        for (const auto& held : heldAnswers) {
            if (held.method == request.method && held.match(path)) return true;
        }
        return false;
    }

    static Reply notFound(const LoggedRequest& request) {
        return Reply::json(404, {{"error", "no route"}, {"method", request.method}, {"path", request.path}});
    }

    void serve(SoupServerMessage* msg) {
        // Logged before the handler runs, so the request is on record even if the handler throws.
        // The reference stays valid while later requests are appended.
        LoggedRequest& request = log.emplace_back(readRequest(msg, rawTarget(msg)));
        Reply reply;
        try {
            reply = answer(request);
        } catch (...) {
            // The exception must not travel through libsoup's C frames. It is reported as uncaught
            // and the client gets a 500 with its description.
            auto error = std::current_exception();
            engine::reportUncaughtError(error, engine::captureStackText());
            reply = Reply::json(500, {{"error", "route handler failed: " + engine::describeException(error)}});
        }
        // A never() reply holds no answer that could be released later, so it takes the ordinary
        // path to schedule(), which holds it without one.
        const bool holdAnswer = reply.kind != Reply::Kind::Never && holdsAnswerTo(request);
        if (!holdAnswer && reply.kind == Reply::Kind::Respond && reply.delay <= engine::Duration(0)) {
            writeReply(msg, reply);
            return;
        }
        // From here the reply comes later. Without the pause, libsoup would send the response as
        // soon as this callback returns.
        Exchange& exchange = track(msg);
        exchange.path = request.path;
        exchange.request = &request;
        soup_server_message_pause(msg);
        if (holdAnswer) {
            exchange.held = true;
            exchange.answered = std::move(reply);
            return;
        }
        schedule(exchange, std::move(reply));
    }

    // Registers an exchange that removes itself when libsoup reports the message finished, whether
    // it was answered or the client went away. Moving the unique_ptr into the map leaves the
    // Exchange at its address, so the signal's data pointer stays valid.
    Exchange& track(SoupServerMessage* msg) {
        auto exchange = std::make_unique<Exchange>();
        exchange->impl = this;
        exchange->id = nextExchangeId++;
        exchange->msg = msg;
        exchange->finishedHandler = g_signal_connect(
            msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                auto* ex = static_cast<Exchange*>(data);
                ex->impl->forget(ex->id);
            }),
            exchange.get());
        Exchange& ref = *exchange;
        exchanges.emplace(ref.id, std::move(exchange));
        return ref;
    }

    // Removes the exchange; the server no longer calls back for it.
    std::unique_ptr<Exchange> forget(std::uint64_t id) {
        // An unknown id gives nullptr. Otherwise the exchange leaves the map first, then loses its
        // signal handler and stream. Unless the caller keeps the result, it dies at once, together
        // with its timer.
        auto node = exchanges.extract(id);
        if (node.empty()) return nullptr;
        auto exchange = std::move(node.mapped());
        g_signal_handler_disconnect(exchange->msg, exchange->finishedHandler);
        if (exchange->stream) exchange->stream->state_->detach();
        return exchange;
    }

    void schedule(Exchange& exchange, Reply reply) {
        // The order of the cases matters: never() wins over any delay, and a delay applies to
        // every other kind. A delayed drop needs no posted task, since its timer already runs
        // outside the server's callback.
        if (reply.kind == Reply::Kind::Never) {
            exchange.held = true;
        } else if (reply.delay > engine::Duration(0)) {
            auto delay = reply.delay;
            // Capturing this is enough here: the timer belongs to the exchange and the exchange to
            // this object. The posted task below has no such owner and therefore holds a weak
            // pointer.
            exchange.timer.start(delay, [this, id = exchange.id, reply = std::move(reply)] { deliver(id, reply); });
        } else if (reply.kind == Reply::Kind::Drop) {
            // Not inside the server's own callback: it still uses the connection.
            engine::postTask([weak = weak_from_this(), id = exchange.id] {
                if (auto self = weak.lock()) self->deliver(id, Reply::drop());
            });
        } else {
            deliver(exchange.id, std::move(reply));
        }
    }

    void deliver(std::uint64_t id, const Reply& reply) {
        auto it = exchanges.find(id);
        // The client may have disconnected during the delay; then there is nobody left to answer.
        if (it == exchanges.end()) return;
        SoupServerMessage* msg = it->second->msg;
        switch (reply.kind) {
        case Reply::Kind::Respond:
            writeReply(msg, reply);
            // Resumes the message that serve() paused. The exchange remains until "finished"
            // arrives.
            soup_server_message_unpause(msg);
            break;
        case Reply::Kind::Never:
            it->second->held = true;
            break;
        case Reply::Kind::Drop:
            // msg was read beforehand because this destroys the exchange. Forgetting first also
            // keeps the closing connection from calling back into it.
            forget(id);
            closeConnection(msg);
            break;
        case Reply::Kind::EventStream:
            openStream(*it->second, reply);
            break;
        }
    }

    static void closeConnection(SoupServerMessage* msg) {
        // Shut first: handing the connection over would otherwise end an open
        // chunked body properly, closing chunk and all, before it is closed.
        if (GSocket* socket = soup_server_message_get_socket(msg)) g_socket_shutdown(socket, TRUE, TRUE, nullptr);
        // Takes the connection out of libsoup's hands, which makes this function its owner: it has
        // to be closed and released here.
        if (GIOStream* stream = soup_server_message_steal_connection(msg)) {
            g_io_stream_close(stream, nullptr, nullptr);
            g_object_unref(stream);
        }
    }

    void openStream(Exchange& exchange, const Reply& reply) {
        writeStatusAndHeaders(exchange.msg, reply);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(exchange.msg);
        if (reply.breakAtEnd) {
            // Announces more than ever comes, so the cut falls inside the body.
            soup_message_headers_set_content_length(headers, 1 << 30);
        } else {
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        }
        auto stream = std::shared_ptr<EventStream>(new EventStream());
        stream->state_->path = exchange.path;
        stream->state_->msg = exchange.msg;
        // The socket is found by client port, as recorded in accept(). If it is not found, fd
        // stays -1 and peerClosed() gives false.
        if (GSocketAddress* remote = soup_server_message_get_remote_address(exchange.msg)) {
            auto fd = socketFds.find(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote)));
            if (fd != socketFds.end()) stream->state_->fd = fd->second;
        }
        stream->state_->script.assign(reply.chunks.begin(), reply.chunks.end());
        stream->state_->closeAtEnd = reply.closeAtEnd;
        stream->state_->breakAtEnd = reply.breakAtEnd;
        // Holds an id and a weak pointer, so a pending cut neither keeps the backend alive nor
        // touches an exchange that has ended by itself.
        stream->state_->cut = [weak = weak_from_this(), id = exchange.id] {
            auto self = weak.lock();
            if (!self) return;
            auto it = self->exchanges.find(id);
            if (it == self->exchanges.end()) return;
            SoupServerMessage* msg = it->second->msg;
            self->forget(id);
            closeConnection(msg);
        };
        stream->state_->watchWrites();
        // Lets forget() detach the stream when the client disconnects; the list below keeps it
        // reachable for tests.
        exchange.stream = stream;
        streams.push_back(stream);
        // Unpausing sends the headers even before the first chunk.
        soup_server_message_unpause(exchange.msg);
        // Comes last, since it may send chunks, complete the stream or ask for a break straight
        // away, and so needs the signal, the cut and the flags in place.
        stream->state_->runScript();
    }
};

FakeBackend::FakeBackend() : impl_(std::make_shared<Impl>()) {
    impl_->server = soup_server_new(nullptr, nullptr);
    // No path is given, so this handler gets every request and routing is left to serve(). The
    // Impl is passed as a plain pointer; its destructor disconnects the server before it goes.
    soup_server_add_handler(
        impl_->server, nullptr,
        [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
            static_cast<Impl*>(data)->serve(msg);
        },
        impl_.get(), nullptr);
    // SoupServer keeps a connection alive only while it has a listener of its
    // own; this one only satisfies that, clients come through the service.
    GError* error = nullptr;
    // If this throws, impl_ is already complete, so its destructor still releases the server.
    if (!soup_server_listen_local(impl_->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("fake backend cannot listen: " + message);
    }
    impl_->service = g_socket_service_new();
    impl_->listen();
}

FakeBackend::~FakeBackend() = default;

std::string FakeBackend::baseUrl() const { return impl_->baseUrl; }

void FakeBackend::on(std::string method, std::string pattern, Reply reply) {
    // Checked at registration, so a bad status fails in the test's setup and not in the middle of
    // a request.
    validate(reply);
    impl_->routes.push_back(makeRoute(std::move(method), pattern, [reply](const LoggedRequest&) { return reply; }));
}

void FakeBackend::on(std::string method, std::string pattern, Handler handler) {
    if (!handler) throw std::invalid_argument("route handler is empty");
    impl_->routes.push_back(makeRoute(std::move(method), pattern, std::move(handler)));
}

// Gives the replies one by one, then repeats the fallback or, without one, the last reply. Replies
// A, B with fallback C answer A, B, C, C; without it A, B, B, B.
void FakeBackend::onSequence(std::string method, std::string pattern, std::vector<Reply> replies,
                             std::optional<Reply> then) {
    if (replies.empty()) throw std::invalid_argument("reply sequence is empty");
    for (const auto& reply : replies) validate(reply);
    if (then) validate(*then);
    std::size_t next = 0;
    impl_->routes.push_back(makeRoute(std::move(method), pattern,
                                      [replies = std::move(replies), then = std::move(then), next](const LoggedRequest&) mutable {
                                          if (next < replies.size()) return replies[next++];
                                          return then ? *then : replies.back();
                                      }));
}

// Runs the routes directly, without a connection. The request is not logged, a delay or stream in
// the reply is returned but not acted on, and a handler's exception reaches the caller.
Reply FakeBackend::answer(LoggedRequest request) { return impl_->answer(request); }

const std::deque<LoggedRequest>& FakeBackend::requests() const { return impl_->log; }

// Compares with the path as sent: still percent-encoded and without the query. The result holds
// copies, while requests() gives the live log.
std::vector<LoggedRequest> FakeBackend::requestsTo(std::string_view path) const {
    std::vector<LoggedRequest> found;
    for (const auto& request : impl_->log) {
        if (request.path == path) found.push_back(request);
    }
    return found;
}

std::vector<LoggedRequest> FakeBackend::requestsTo(std::string_view method, std::string_view path) const {
    std::vector<LoggedRequest> found;
    for (const auto& request : impl_->log) {
        if (request.method == method && request.path == path) found.push_back(request);
    }
    return found;
}

// The count covers all requests since the backend started, not only new ones. A request is logged
// before it is answered, so success does not mean that the client has its reply.
bool FakeBackend::waitForRequests(std::size_t count, std::chrono::milliseconds limit) {
    return pumpUntil([&] { return impl_->log.size() >= count; }, limit);
}

// Counts exchanges held by never() and by holdAnswers() alike.
std::size_t FakeBackend::pendingCount() const {
    std::size_t count = 0;
    for (const auto& [id, exchange] : impl_->exchanges) count += exchange->held ? 1 : 0;
    return count;
}

// Gives every held request this reply, including those whose own answer was held by holdAnswers();
// that answer is then not sent. A never() reply is refused, because it would only hold them again.
void FakeBackend::releasePending(Reply reply) {
    if (reply.kind == Reply::Kind::Never) throw std::invalid_argument("cannot release held requests with never()");
    validate(reply);
    // The ids are collected first and looked up again one by one, since the map may change while
    // replies go out.
    std::vector<std::uint64_t> held;
    for (const auto& [id, exchange] : impl_->exchanges) {
        if (exchange->held) held.push_back(id);
    }
    for (auto id : held) {
        auto it = impl_->exchanges.find(id);
        if (it == impl_->exchanges.end()) continue;
        it->second->held = false;
        impl_->schedule(*it->second, reply);
    }
}

bool FakeBackend::releaseOldestPending(Reply reply) {
    return releaseOldestPending([](const LoggedRequest&) { return true; }, std::move(reply));
}

bool FakeBackend::releaseOldestPending(const std::function<bool(const LoggedRequest&)>& matches, Reply reply) {
    if (reply.kind == Reply::Kind::Never) throw std::invalid_argument("cannot release held requests with never()");
    validate(reply);
    // Exchange ids grow with arrival, so the first held one is the oldest.
    for (auto& [id, exchange] : impl_->exchanges) {
        if (!exchange->held || !matches(*exchange->request)) continue;
        exchange->held = false;
        // The reply is moved and the map may change here, so the function returns without
        // continuing the loop.
        impl_->schedule(*exchange, std::move(reply));
        return true;
    }
    return false;
}

void FakeBackend::holdAnswers(std::string method, std::string pattern) {
    // Only the method and pattern of this entry are used; its handler never runs. The real route
    // still runs when the request arrives, so its effects happen then and only its reply waits.
    impl_->heldAnswers.push_back(makeRoute(std::move(method), pattern, [](const LoggedRequest&) { return Reply::empty(200); }));
}

// Affects later requests only. Answers already held stay held until they are released.
void FakeBackend::stopHoldingAnswers() { impl_->heldAnswers.clear(); }

// Sends each held request the answer its route computed on arrival, oldest first. Requests held by
// never() have no such answer and are left waiting.
std::size_t FakeBackend::releaseHeldAnswers() {
    std::vector<std::uint64_t> held;
    for (const auto& [id, exchange] : impl_->exchanges) {
        if (exchange->held && exchange->answered) held.push_back(id);
    }
    for (auto id : held) {
        auto it = impl_->exchanges.find(id);
        if (it == impl_->exchanges.end()) continue;
        it->second->held = false;
        Reply reply = std::move(*it->second->answered);
        it->second->answered.reset();
        // A delay in the original reply starts to count now, not when the request arrived.
        impl_->schedule(*it->second, std::move(reply));
    }
    return held.size();
}

const std::vector<std::shared_ptr<EventStream>>& FakeBackend::streams() const { return impl_->streams; }

}  // namespace testing_support

/*
 * Turns libsoup's callback-driven HTTP exchanges into futures, for replies read whole or piece by
 * piece. send and open both arm a Guard, which gathers the time limit, the abort signal and the
 * connect limit into one GCancellable, and openWith gives it to an Exchange that sends the request
 * hop by hop until a final reply arrives. The Exchange then passes the input stream and the same
 * Guard to a BodyReader, so a cancel still reaches the request while its body is read. send drains
 * that reader through readAll under a size cap, while open leaves the reading to its caller. A
 * pending GIO operation holds its own shared_ptr to the exchange or the read state, so neither can
 * vanish before its callback runs.
 */
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/utils/text.h"

#include "engine/async/future.h"
#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"

#include <libsoup/soup.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace vondi::http_io {

// The null check is needed because a shared_ptr built from a null pointer with a deleter still
// calls that deleter.
void Session::unref(SoupSession* session) {
    if (session) g_object_unref(session);
}

// Guard::reason is not touched here, so a request cut off this way is reported through
// transportError, not as an AbortedError, unless its guard was cancelled as well.
void Session::abort() const {
    if (session_) soup_session_abort(session_.get());
}

// The options travel as C varargs, so each value must have its property's exact type (hence 30u
// and 0u beside the plain int limits) and the list must end in nullptr. A "timeout" of 0 means no
// limit.
Session createPlatformClient() {
    // libsoup 3 sessions decode compressed replies by default (SoupContentDecoder).
    return Session(soup_session_new_with_options("idle-timeout", 30u, "timeout", 0u, "max-conns-per-host",
                                                 restConnectionsPerHost, "max-conns", restConnections, nullptr));
}

// Both limits have the same value, so 16 is also the total over all hosts: ten streams to one host
// leave room for six to another.
Session createStreamClient() {
    // An open stream never goes idle in the pool's sense: it holds its
    // connection until it closes, so no idle limit either.
    return Session(soup_session_new_with_options("timeout", 0u, "max-conns-per-host", streamConnectionsPerHost,
                                                 "max-conns", streamConnectionsPerHost, nullptr));
}

Session createDefaultClient() {
    // The library's 60 s I/O limit would cut a slow upload short of its own 300 s.
    return Session(soup_session_new_with_options("timeout", 0u, nullptr));
}

// Kind::socket is for failures to reach the peer or keep the connection; everything else, TLS
// errors and a null error included, becomes Kind::client. The domain is tested before the code
// because GError codes are unique only within their domain.
std::exception_ptr transportError(const GError* error) {
    using Kind = HttpTransportError::Kind;
    std::string message = error && error->message ? error->message : "HTTP request failed";
    if (!error) return std::make_exception_ptr(HttpTransportError(Kind::client, message));
    if (error->domain == G_RESOLVER_ERROR) return std::make_exception_ptr(HttpTransportError(Kind::socket, message));
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_NOT_FOUND:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_BROKEN_PIPE:  // also G_IO_ERROR_CONNECTION_CLOSED
        case G_IO_ERROR_NOT_CONNECTED:
        case G_IO_ERROR_TIMED_OUT:
        case G_IO_ERROR_PARTIAL_INPUT:
        case G_IO_ERROR_ADDRESS_IN_USE:
        case G_IO_ERROR_PROXY_FAILED:
        case G_IO_ERROR_PROXY_NOT_ALLOWED:
            return std::make_exception_ptr(HttpTransportError(Kind::socket, message));
        default:
            break;
        }
    }
    return std::make_exception_ptr(HttpTransportError(Kind::client, message));
}

namespace {

// Cancellation shared by the exchange and its body reader, with why it happened.
struct Guard {
    // Every cancelled GIO operation fails with the same "cancelled" error, so the cause has to be
    // recorded here for errorFor to tell them apart.
    enum class Reason { none, timeout, aborted, connectTimeout };

    GCancellable* cancellable = g_cancellable_new();
    engine::Timer limit;
    engine::AbortSignal::Registration abortRegistration;
    Reason reason = Reason::none;
    std::string timeoutMessage;

    Guard() = default;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { g_object_unref(cancellable); }

    // The first reason wins. If the time limit passes and an abort follows before the cancelled
    // operation has reported back, the caller still gets the TimeoutError.
    void cancel(Reason why) {
        if (reason == Reason::none) reason = why;
        g_cancellable_cancel(cancellable);
    }

    void arm(const Options& options, const std::shared_ptr<Guard>& self) {
        timeoutMessage = options.timeoutMessage;
        // The guard owns the timer and the registration, so their callbacks hold it weakly; a
        // strong reference would be a cycle that keeps the guard, and its cancellable, alive.
        std::weak_ptr<Guard> weak = self;
        // Without a timeout the timer never starts and only the connect limit or an abort can
        // cancel the request. The timer is started once, so redirects share one limit: with 10 s,
        // a first hop of 7 s leaves 3 s for the rest.
        if (options.timeout) {
            limit.start(*options.timeout, [weak] {
                if (auto g = weak.lock()) g->cancel(Reason::timeout);
            });
        }
        // No signal of its own: the request ends with the work that alone waits for it.
        const engine::AbortSignal abort = options.abort.canAbort() ? options.abort : engine::taskSignal();
        abortRegistration = abort.onAbort([weak] {
            if (auto g = weak.lock()) g->cancel(Reason::aborted);
        });
    }

    // The recorded reason takes precedence over the GError, which after a cancel says no more than
    // that the operation was cancelled. With a reason set, error may be null.
    std::exception_ptr errorFor(const GError* error) const {
        switch (reason) {
        case Reason::timeout:
            return std::make_exception_ptr(engine::TimeoutError(timeoutMessage));
        case Reason::aborted:
            return std::make_exception_ptr(engine::AbortedError());
        case Reason::connectTimeout:
            return std::make_exception_ptr(
                HttpTransportError(HttpTransportError::Kind::socket, "Connection timed out"));
        case Reason::none:
            break;
        }
        return transportError(error);
    }
};

}  // namespace

// What a body read needs, kept apart from BodyReader so that it can outlive it: a read in flight
// holds its own reference. The three GObject pointers are owned references, released in the
// destructor.
struct BodyReader::State {
    GInputStream* stream = nullptr;
    GObject* message = nullptr;  // the reply's message, kept while its body is read
    // The connection's socket, for a chunked body on a connection of its own.
    GSocket* socket = nullptr;
    std::shared_ptr<Guard> guard;
    std::function<void(Bytes)> onChunk;
    std::function<void(std::exception_ptr)> onEnd;
    Bytes buffer;
    bool started = false;
    // Set once by end() and never cleared; after it the stream is closed and no further read is
    // started.
    bool ended = false;
    // Tells a read that stop() cancelled from one that failed, so that it ends without an error.
    bool stopped = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (stream) g_object_unref(stream);
        if (message) g_object_unref(message);
        if (socket) g_object_unref(socket);
    }

    // libsoup ends a chunked body without an error when its connection ends
    // between two chunks. After the closing chunk a kept-alive connection
    // stays open and quiet; one the server has closed (or is sending on
    // unasked) at the body's end was cut off.
    bool cutShort() const {
        // Without a socket there is nothing to check and the end counts as genuine. Otherwise the
        // peek leaves the byte in place and never blocks: 0 means the peer has closed, 1 means
        // unexpected data, and an error such as ECONNRESET means a broken connection, all taken as
        // cut off. EAGAIN, the quiet open connection, is the good case.
        if (!socket) return false;
        char byte = 0;
        const ssize_t peeked = ::recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    // Runs its steps once, however often it is called. No read may be pending, since GIO refuses
    // to close a stream with an operation outstanding; that holds in the read's own callback and
    // before the first read.
    void end(std::exception_ptr error) {
        if (ended) return;
        ended = true;
        // Closing an unfinished body drops its connection, so the server sees the request end.
        g_input_stream_close(stream, nullptr, nullptr);
        // A whole-reply limit runs until this point; left armed, it and the abort registration
        // would outlast the body they guard.
        guard->limit.cancel();
        guard->abortRegistration.reset();
        // The callbacks are taken out of the state before onEnd runs, so whatever they captured is
        // let go with them. As ended is already set, a stop() made from inside onEnd returns at
        // once.
        auto callback = std::move(onEnd);
        onChunk = nullptr;
        if (callback) callback(error);
    }

    // Issues one read at a time; its callback hands on the piece and calls readNext again, until a
    // read gives 0 (end of body) or a negative size (failure or cancel). The heap-allocated
    // shared_ptr passed as user data keeps the state and its buffer valid while GIO writes into
    // it, even if the BodyReader is destroyed meanwhile.
    void readNext(const std::shared_ptr<State>& self) {
        // One buffer for every read: each chunk is copied once, out of it.
        if (buffer.empty()) buffer.resize(64 * 1024);
        g_input_stream_read_async(
            stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, guard->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* held = static_cast<std::shared_ptr<State>*>(data);
                auto self = std::move(*held);
                delete held;
                GError* error = nullptr;
                const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
                if (size < 0) {
                    // A time limit that passes during the body also arrives here as a cancelled
                    // read, and errorFor turns it into the TimeoutError.
                    bool quiet = self->stopped || self->guard->reason == Guard::Reason::aborted;
                    self->end(quiet ? nullptr : self->guard->errorFor(error));
                    g_error_free(error);
                    engine::runPostedTasks();
                    return;
                }
                if (size == 0) {
                    self->end(self->cutShort() ? std::make_exception_ptr(HttpTransportError(
                                                     HttpTransportError::Kind::socket,
                                                     "Connection terminated unexpectedly"))
                                               : nullptr);
                    engine::runPostedTasks();
                    return;
                }
                // The piece must be a copy, because the next read overwrites the buffer.
                Bytes chunk(self->buffer.begin(), self->buffer.begin() + size);
                if (self->ended) return;
                if (self->onChunk) self->onChunk(std::move(chunk));
                // After a stop() made inside onChunk, ended is still false, so one more read is
                // issued; it fails on the cancelled cancellable and reaches end() by the usual
                // path.
                if (!self->ended) self->readNext(self);
            },
            new std::shared_ptr<State>(self));
    }
};

namespace {

// Names are lowered without regard to locale, so that lookups such as "content-length" match
// however the server wrote them. Repeats are joined in order without a space: "Vary: a" and "Vary:
// b" give "vary" → "a,b".
std::map<std::string, std::string> headerMap(SoupMessageHeaders* source) {
    std::map<std::string, std::string> headers;
    soup_message_headers_foreach(
        source,
        [](const char* name, const char* value, gpointer data) {
            auto& map = *static_cast<std::map<std::string, std::string>*>(data);
            std::string key(name);
            for (char& c : key) c = g_ascii_tolower(c);
            auto [it, inserted] = map.emplace(std::move(key), value);
            if (!inserted) it->second += std::string(",") + value;
        },
        &headers);
    return headers;
}

// Other 3xx codes, such as 300 and 304, are not followed and reach the caller as ordinary replies.
bool isRedirect(guint status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sends one request, following redirects itself so every hop gets headers
// fit for its origin.
struct Exchange {
    Session session;
    Request request;
    std::shared_ptr<Guard> guard;
    // True when the time limit must cover the body too; otherwise onSent cancels the limit once
    // the final headers are in.
    bool keepLimitForBody = false;
    // The origin of the URL first asked for. Each hop is compared with this one, not with the hop
    // before it.
    std::optional<std::string> firstOrigin;
    std::optional<std::string> bodyFile;
    // The request's bytes, held once for every hop and handed to libsoup uncopied.
    SharedBytes body;
    int redirectsLeft = 0;
    bool ownConnection = false;
    SoupMessage* msg = nullptr;
    GSocket* socket = nullptr;  // the connection made for msg (ownConnection only)
    engine::Timer connectTimer;
    engine::Completer<OpenReply> completer;

    ~Exchange() { release(); }

    // Lets go of the current hop and may be called repeatedly. The signal handlers carry a raw
    // pointer to this Exchange, so they are disconnected before the message, which libsoup may
    // still hold, can call into a destroyed object.
    void release() {
        g_clear_object(&socket);
        if (!msg) return;
        g_signal_handlers_disconnect_by_data(msg, this);
        g_object_unref(msg);
        msg = nullptr;
    }

    // Leaves msg null, so callers must return right after it.
    void fail(std::exception_ptr error) {
        guard->limit.cancel();
        connectTimer.cancel();
        release();
        if (!completer.isCompleted()) completer.completeError(error);
    }

    // Sends one hop, and is called again from onSent for each redirect, so the message, its
    // headers and its body are built afresh every time.
    void start(const std::shared_ptr<Exchange>& self) {
        release();
        msg = soup_message_new(request.method.c_str(), request.url.c_str());
        if (!msg) {
            // The URL is redacted because the message may end up in a log or on screen.
            fail(std::make_exception_ptr(
                HttpTransportError(HttpTransportError::Kind::client, "Invalid request URL: " + redactUrl(request.url))));
            return;
        }
        soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
        if (ownConnection) soup_message_add_flags(msg, SOUP_MESSAGE_NEW_CONNECTION);
        SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
        // With A redirecting to B and B back to A, the credentials are left out for B and sent
        // again to A.
        bool foreignHop = firstOrigin != urlOrigin(request.url);
        for (const auto& [name, value] : request.headers) {
            if (foreignHop && (equalsIgnoringAsciiCase(name, "Authorization") || equalsIgnoringAsciiCase(name, "Cookie"))) continue;
            // Replace, not append: if a name occurs twice in the list, the later value is the one
            // sent.
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
        if (body) {
            // The GBytes points straight into the shared bytes; its free function deletes a
            // heap-held SharedBytes, which keeps them alive for as long as libsoup needs them,
            // even after this Exchange has dropped its own reference.
            GBytes* bytes = g_bytes_new_with_free_func(
                body->data(), body->size(), [](gpointer held) { delete static_cast<SharedBytes*>(held); },
                new SharedBytes(body));
            soup_message_set_request_body_from_bytes(
                msg, request.bodyContentType ? request.bodyContentType->c_str() : nullptr, bytes);
            g_bytes_unref(bytes);
        } else if (bodyFile) {
            // On failure setBodyFromFile has already failed the exchange and released msg, so
            // nothing below may run.
            if (!setBodyFromFile(*bodyFile)) return;
        }
        g_signal_connect(msg, "network-event",
                         G_CALLBACK(+[](SoupMessage*, GSocketClientEvent event, GIOStream* connection, gpointer data) {
                             static_cast<Exchange*>(data)->onNetworkEvent(event, connection);
                         }),
                         this);
        // Headers written mean a connection exists, so the connect limit ends here at the latest
        // for a request that gets this far.
        g_signal_connect(msg, "wrote-headers", G_CALLBACK(+[](SoupMessage*, gpointer data) {
                             static_cast<Exchange*>(data)->connectTimer.cancel();
                         }),
                         this);
        // This callback's shared_ptr is what keeps the Exchange alive once openWith has returned.
        soup_session_send_async(
            session.get(), msg, G_PRIORITY_DEFAULT, guard->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* held = static_cast<std::shared_ptr<Exchange>*>(data);
                auto self = std::move(*held);
                delete held;
                GError* error = nullptr;
                GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
                self->onSent(self, stream, error);
                if (error) g_error_free(error);
                engine::runPostedTasks();
            },
            new std::shared_ptr<Exchange>(self));
    }

    // Streams the file as the body, with its size as Content-Length.
    bool setBodyFromFile(const std::string& path) {
        // The file is opened anew for every hop, so a 307 or 308 sends it again from its first
        // byte.
        GFile* file = g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        GFileInputStream* in = g_file_read(file, nullptr, &error);
        GFileInfo* info = in ? g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, &error)
                             : nullptr;
        g_object_unref(file);
        if (!info) {
            std::string text = error ? error->message : "cannot read";
            if (error) g_error_free(error);
            if (in) g_object_unref(in);
            fail(std::make_exception_ptr(HttpTransportError(HttpTransportError::Kind::client,
                                                            "Cannot read the request body " + path + ": " + text)));
            return false;
        }
        const goffset size = g_file_info_get_size(info);
        g_object_unref(info);
        soup_message_set_request_body(msg, request.bodyContentType ? request.bodyContentType->c_str() : nullptr,
                                      G_INPUT_STREAM(in), static_cast<gssize>(size));
        g_object_unref(in);
        return true;
    }

    void onNetworkEvent(GSocketClientEvent event, GIOStream* connection) {
        // The socket is noted as soon as TCP connects, while the stream is still a plain
        // GSocketConnection; a later event may carry a TLS wrapper instead. A new connection
        // replaces the socket kept from an earlier attempt.
        if (ownConnection && event == G_SOCKET_CLIENT_CONNECTED && G_IS_SOCKET_CONNECTION(connection)) {
            g_clear_object(&socket);
            socket = G_SOCKET(g_object_ref(g_socket_connection_get_socket(G_SOCKET_CONNECTION(connection))));
        }
        // The limit runs from name lookup to the finished connection, TLS handshake included. A
        // request sent on a pooled connection raises no such events, and one still waiting in
        // libsoup's queue has raised none yet, so neither is timed here.
        if (event == G_SOCKET_CLIENT_RESOLVING && !connectTimer.isActive()) {
            std::weak_ptr<Guard> weak = guard;
            connectTimer.start(connectTimeout, [weak] {
                if (auto g = weak.lock()) g->cancel(Guard::Reason::connectTimeout);
            });
        } else if (event == G_SOCKET_CLIENT_COMPLETE) {
            connectTimer.cancel();
        }
    }

    void onSent(const std::shared_ptr<Exchange>& self, GInputStream* stream, const GError* error) {
        connectTimer.cancel();
        if (!stream) {
            fail(guard->errorFor(error));
            return;
        }
        guint status = soup_message_get_status(msg);
        const char* location = soup_message_headers_get_one(soup_message_get_response_headers(msg), "Location");
        // A redirect status without a Location cannot be followed and is delivered as the reply,
        // as is every redirect when maxRedirects is 0.
        if (request.maxRedirects > 0 && isRedirect(status) && location) {
            g_object_unref(stream);
            // With maxRedirects at 2, two redirects are followed and a third fails the request.
            if (redirectsLeft == 0) {
                fail(std::make_exception_ptr(
                    HttpTransportError(HttpTransportError::Kind::client, "Redirect limit exceeded")));
                return;
            }
            --redirectsLeft;
            GError* resolveError = nullptr;
            gchar* next = g_uri_resolve_relative(request.url.c_str(), location, G_URI_FLAGS_ENCODED, &resolveError);
            if (!next) {
                std::string message = resolveError->message;
                g_error_free(resolveError);
                fail(std::make_exception_ptr(HttpTransportError(HttpTransportError::Kind::client,
                                                                "Invalid redirect location: " + message)));
                return;
            }
            request.url = next;
            g_free(next);
            // 303 turns any method but HEAD into a GET without a body; 301 and 302 do so only for
            // POST, so a PUT answered with 302 is sent again as a PUT with its body. 307 and 308
            // change nothing.
            bool toGet = status == 303 || ((status == 301 || status == 302) && request.method == "POST");
            if (toGet && request.method != "HEAD") {
                request.method = "GET";
                body.reset();
                bodyFile.reset();
                request.bodyContentType.reset();
            }
            start(self);
            return;
        }
        if (!keepLimitForBody) guard->limit.cancel();
        OpenReply reply;
        reply.status = static_cast<int>(status);
        reply.headers = headerMap(soup_message_get_response_headers(msg));
        reply.url = request.url;
        auto state = std::make_shared<BodyReader::State>();
        state->stream = stream;  // adopts the reference
        state->message = G_OBJECT(g_object_ref(msg));
        state->guard = guard;
        // Only a chunked HTTP/1.1 body needs the socket check in cutShort. For other replies the
        // socket stays behind and release() drops it.
        if (soup_message_get_http_version(msg) == SOUP_HTTP_1_1 &&
            soup_message_headers_get_encoding(soup_message_get_response_headers(msg)) == SOUP_ENCODING_CHUNKED) {
            state->socket = std::exchange(socket, nullptr);
        }
        reply.body = std::make_shared<BodyReader>(std::move(state));
        release();
        completer.complete(std::move(reply));
    }
};

}  // namespace

BodyReader::BodyReader(std::shared_ptr<State> state) : state_(std::move(state)) {}

BodyReader::~BodyReader() {
    // A read in flight holds the state; cancelling ends it quietly.
    if (!state_->ended) stop();
}

// May be called once per body, as the stream cannot be rewound. The callbacks live in the state,
// not in this object, so onEnd still runs, with null, if the reader is destroyed during a read;
// they must not rely on the reader's existence.
void BodyReader::start(std::function<void(Bytes)> onChunk, std::function<void(std::exception_ptr)> onEnd) {
    if (state_->started) throw std::logic_error("body read already started");
    state_->started = true;
    state_->onChunk = std::move(onChunk);
    state_->onEnd = std::move(onEnd);
    state_->readNext(state_);
}

void BodyReader::stop() {
    if (state_->ended) return;
    state_->stopped = true;
    g_cancellable_cancel(state_->guard->cancellable);
    // With no read pending, nothing else would call end(), so it is done here. Once started, the
    // cancelled read's callback does it, which means onEnd comes later, not within stop().
    if (!state_->started) state_->end(nullptr);
}

namespace {

// Bytes in the request take precedence over sharedBody, and either over bodyFile. Failures found
// before anything is sent, such as a malformed URL, also arrive through the returned future.
engine::Future<OpenReply> openWith(Session session, Request request, std::shared_ptr<Guard> guard, bool keepLimit,
                                   const Options& options) {
    auto exchange = std::make_shared<Exchange>();
    exchange->bodyFile = options.bodyFile;
    if (request.body) {
        exchange->body = shareBytes(std::move(*request.body));
        request.body.reset();
    } else {
        exchange->body = options.sharedBody;
    }
    exchange->ownConnection = options.ownConnection;
    exchange->session = std::move(session);
    exchange->firstOrigin = urlOrigin(request.url);
    exchange->redirectsLeft = request.maxRedirects;
    exchange->request = std::move(request);
    exchange->guard = std::move(guard);
    exchange->keepLimitForBody = keepLimit;
    auto future = exchange->completer.future();
    // The abort signal may have cancelled the guard while it was being armed. Then no request is
    // made, and the guard's reason supplies the error, so the null GError is never looked at.
    if (g_cancellable_is_cancelled(exchange->guard->cancellable)) {
        exchange->fail(exchange->guard->errorFor(nullptr));
    } else {
        exchange->start(exchange);
    }
    return future;
}

// `expected` is the declared length (at most the cap), 0 when unknown: the body
// is reserved once rather than regrown, which for a file of tens of megabytes
// is copy after copy on the UI loop.
engine::Future<Bytes> readAll(std::shared_ptr<BodyReader> reader, std::size_t cap, std::size_t expected) {
    engine::Completer<Bytes> completer;
    auto body = std::make_shared<Bytes>();
    auto over = std::make_shared<bool>(false);
    // Only a weak reference is kept, so the caller must hold the reader until the future
    // completes; destroying it stops the read.
    std::weak_ptr<BodyReader> weak = reader;
    reader->start(
        [body, over, cap, expected, weak](Bytes chunk) {
            if (*over) return;
            // A body of exactly cap bytes is accepted; one byte more is refused.
            if (body->size() + chunk.size() > cap) {
                // Stopped at the cap: the rest is never read, let alone parsed.
                *over = true;
                body->clear();
                if (auto r = weak.lock()) r->stop();
                return;
            }
            // The first piece is taken over without a copy when it holds all that was declared, or
            // when expected is 0. With 100000 declared and a first piece of 65536, the room for
            // 100000 is reserved below instead and the rest is appended without regrowing.
            if (body->empty() && chunk.size() >= expected) {
                *body = std::move(chunk);
                return;
            }
            if (body->capacity() < expected) body->reserve(expected);
            body->insert(body->end(), chunk.begin(), chunk.end());
        },
        [completer, body, over, cap](std::exception_ptr error) {
            // Must be tested first: the stop() at the cap ends the body with a null error, which
            // would otherwise pass for a complete, empty reply.
            if (*over) {
                completer.completeError(std::make_exception_ptr(ReplyTooLargeError(cap)));
            } else if (error) {
                completer.completeError(error);
            } else {
                completer.complete(std::move(*body));
            }
        });
    return completer.future();
}

}  // namespace

engine::Future<Reply> send(Session session, Request request, Options options) {
    auto guard = std::make_shared<Guard>();
    guard->arm(options, guard);
    bool whole = options.limit == Limit::wholeReply;
    // A reply to HEAD declares the length of a body it never sends.
    const bool head = request.method == "HEAD";
    // request is moved from here on, so its method had to be read before this call.
    auto opening = openWith(std::move(session), std::move(request), guard, whole, options);
    OpenReply open = co_await std::move(opening);
    std::size_t expected = 0;
    if (auto length = open.headers.find("content-length"); !head && length != open.headers.end()) {
        // A value that is not a number parses as 0 and counts as unknown; one too large for 64
        // bits becomes the maximum and so exceeds the cap. The figure is only a first check and a
        // size hint, as readAll counts the bytes that really arrive.
        const auto declared = g_ascii_strtoull(length->second.c_str(), nullptr, 10);
        if (declared > options.maxBodyBytes) {
            open.body->stop();
            throw ReplyTooLargeError(options.maxBodyBytes);
        }
        expected = static_cast<std::size_t>(declared);
    }
    auto reading = readAll(open.body, options.maxBodyBytes, expected);
    Reply reply;
    reply.body = co_await std::move(reading);
    reply.status = open.status;
    reply.headers = std::move(open.headers);
    reply.url = std::move(open.url);
    co_return reply;
}

// Passes false for keepLimit whatever options.limit says, so the time limit ends with the headers,
// while an abort stays effective until the body ends. maxBodyBytes is not applied here.
engine::Future<OpenReply> open(Session session, Request request, Options options) {
    auto guard = std::make_shared<Guard>();
    guard->arm(options, guard);
    return openWith(std::move(session), std::move(request), std::move(guard), false, options);
}

}  // namespace vondi::http_io

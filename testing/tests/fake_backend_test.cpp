/*
 * Tests the fake HTTP backend from outside, over real loopback sockets, with a plain libsoup
 * client on the same main loop. Client gives whole responses as futures and StreamReader collects
 * a body as it arrives; both make progress only while a test pumps the loop. Delays run on a
 * virtual clock while socket traffic takes real time. Timing tests therefore wait for the request
 * to arrive, advance the clock, and then pump for a moment before they conclude that nothing came.
 */
#include "testing/fake_backend.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

using namespace engine;
using namespace testing_support;

namespace {

// Carries a GError through a future as an exception. It copies the message, domain and code, so
// the GError can be freed right after.
struct ClientError : std::runtime_error {
    ClientError(const GError* error)
        : std::runtime_error(error->message), domain(error->domain), code(error->code) {}
    GQuark domain;
    int code;
};

struct Response {
    int status = 0;
    // Equal ids on two responses show that they came over the same connection.
    guint64 connectionId = 0;
    Headers headers;
    std::string body;
};

Headers headersOf(SoupMessageHeaders* source) {
    Headers headers;
    // The lambda goes to a C callback and so cannot capture; the target travels through the data
    // pointer. A repeated header name comes by once per value, and each is added.
    soup_message_headers_foreach(
        source, [](const char* name, const char* value, gpointer data) { static_cast<Headers*>(data)->add(name, value); },
        &headers);
    return headers;
}

// A plain libsoup client on the same main loop as the backend.
class Client {
public:
    // Enough connections that held requests do not queue behind each other.
    Client() : session_(soup_session_new_with_options("max-conns-per-host", 16, nullptr)) {}
    ~Client() { g_object_unref(session_); }

    // Sends msg (taking it over) and reads the whole body.
    Future<Response> send(SoupMessage* msg) {
        // Lives on the heap because send() returns long before the answer comes. The callback
        // deletes it.
        struct Call {
            SoupMessage* msg;
            Completer<Response> completer;
        };
        auto* call = new Call{msg, {}};
        auto future = call->completer.future();
        soup_session_send_and_read_async(
            session_, msg, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* call = static_cast<Call*>(data);
                GError* error = nullptr;
                GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
                // No bytes means the exchange itself failed and error is set. A status such as 404
                // or 500 is not a failure here and completes the future as a normal response.
                if (!bytes) {
                    call->completer.completeError(ClientError(error));
                    g_error_free(error);
                } else {
                    Response response;
                    response.status = static_cast<int>(soup_message_get_status(call->msg));
                    response.connectionId = soup_message_get_connection_id(call->msg);
                    response.headers = headersOf(soup_message_get_response_headers(call->msg));
                    gsize size = 0;
                    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                    // For an empty body the data pointer may be null with size 0. The explicit
                    // size keeps zero bytes inside a body.
                    response.body.assign(text ? text : "", size);
                    g_bytes_unref(bytes);
                    call->completer.complete(std::move(response));
                }
                // Ends the ownership that send() took over, after status, connection id and
                // headers have been read from the message.
                g_object_unref(call->msg);
                delete call;
            },
            call);
        return future;
    }

    Future<Response> get(const std::string& url) { return send(soup_message_new("GET", url.c_str())); }

    SoupSession* session() const { return session_; }

private:
    SoupSession* session_;
};

// Reads a response body as it arrives, chunk by chunk.
class StreamReader {
public:
    // Starts the request at once and hands this object's address to the callback, so the reader
    // must not move or go away while busy_ is set.
    StreamReader(SoupSession* session, const std::string& url)
        : msg_(soup_message_new("GET", url.c_str())), cancellable_(g_cancellable_new()) {
        busy_ = true;
        soup_session_send_async(
            session, msg_, G_PRIORITY_DEFAULT, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<StreamReader*>(data);
                self->busy_ = false;
                // On failure the stream stays null and error_ is set: opened() is then false,
                // while ended() and failed() are true.
                self->stream_ = soup_session_send_finish(SOUP_SESSION(source), result, &self->error_);
                if (self->stream_) self->readMore();
            },
            this);
    }

    // Cancelling makes a pending operation finish early, but its callback still runs and writes to
    // this object. Hence the wait for busy_ before anything is freed. A callback that starts
    // another read sets busy_ again before it returns, so the wait cannot end in between.
    ~StreamReader() {
        g_cancellable_cancel(cancellable_);
        pumpUntil([&] { return !busy_; });
        if (stream_) g_object_unref(stream_);
        if (error_) g_error_free(error_);
        g_object_unref(cancellable_);
        g_object_unref(msg_);
    }

    bool opened() const { return stream_ != nullptr; }
    // True after a clean end as well as after an error; failed() tells the two apart.
    bool ended() const { return eof_ || error_; }
    bool failed() const { return error_ != nullptr; }
    const std::string& received() const { return received_; }
    SoupMessage* message() const { return msg_; }

private:
    // Each read starts from the callback of the one before, so a single read at a time uses
    // buffer_.
    void readMore() {
        busy_ = true;
        g_input_stream_read_async(
            stream_, buffer_, sizeof buffer_, G_PRIORITY_DEFAULT, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<StreamReader*>(data);
                self->busy_ = false;
                gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &self->error_);
                // Above 0 is data and asks for more, 0 is the end of the body, and -1 has set
                // error_. The last two stop the chain.
                if (n > 0) {
                    self->received_.append(self->buffer_, static_cast<std::size_t>(n));
                    self->readMore();
                } else if (n == 0) {
                    self->eof_ = true;
                }
            },
            this);
    }

    SoupMessage* msg_;
    GCancellable* cancellable_;
    GInputStream* stream_ = nullptr;
    GError* error_ = nullptr;
    // True while a libsoup or GIO callback that points at this object is still to come.
    bool busy_ = false;
    bool eof_ = false;
    char buffer_[4096];
    std::string received_;
};

// Gives real socket I/O a moment; for checking that nothing arrives.
void pumpFor(std::chrono::milliseconds period) {
    // The condition never holds, so the loop runs for the whole period.
    pumpUntil([] { return false; }, period);
}

class FakeBackendTest : public ::testing::Test {
protected:
    std::string url(const std::string& pathAndQuery) const { return backend.baseUrl() + pathAndQuery; }

    // Declared before the client, so the client's session is gone before the backend shuts down.
    FakeBackend backend;
    Client client;
};

TEST_F(FakeBackendTest, ListensOnLoopbackWithAnEphemeralPort) {
    EXPECT_TRUE(backend.baseUrl().starts_with("http://127.0.0.1:"));
    // Port 0 asks the system to choose one; the base URL must show the port it chose.
    EXPECT_NE(backend.baseUrl(), "http://127.0.0.1:0");
}

TEST_F(FakeBackendTest, RoutesByMethodAndPatternFirstMatchWins) {
    // The next pattern matches "/users/me" too, so the order of these two calls decides who
    // answers.
    backend.on("GET", "/users/me", Reply::json(200, {{"route", "me"}}));
    backend.on("GET", "/users/:id", [](const LoggedRequest& request) {
        return Reply::json(200, {{"route", "user"}, {"id", request.params.at("id")}});
    });
    backend.on("GET", "/users/:id/files/*", Reply::json(200, {{"route", "files"}}));
    backend.on("POST", "/users", Reply::json(201, {{"route", "create"}}));
    backend.on("GET", "/caf%C3%A9", Reply::json(200, {{"route", "encoded"}}));

    struct Case {
        const char* method;
        const char* path;
        int status;
        // Null stands for a request that no route should take.
        const char* route;
    };
    // A trailing slash counts: "/users/42/" has one more, empty segment, so ":id" does not take
    // it. The method counts as well, which is why the DELETE finds nothing.
    const Case cases[] = {
        {"GET", "/users/me", 200, "me"},
        {"GET", "/users/42", 200, "user"},
        {"GET", "/users/a%2Fb", 200, "user"},   // an encoded slash stays in one segment
        {"GET", "/users/42/files", 200, "files"},  // the wildcard may match nothing
        {"GET", "/users/42/files/a/b.txt", 200, "files"},
        {"POST", "/users", 201, "create"},
        {"GET", "/caf%C3%A9", 200, "encoded"},
        {"DELETE", "/users/42", 404, nullptr},
        {"GET", "/users", 404, nullptr},
        {"GET", "/users/42/", 404, nullptr},
        {"GET", "/nowhere", 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // One request at a time, so the log below has the same order as the rows.
        auto response = runUntilComplete(client.send(soup_message_new(c.method, url(c.path).c_str())));
        EXPECT_EQ(response.status, c.status);
        auto body = vondi::Json::parse(response.body);
        if (c.route) {
            EXPECT_EQ(body["route"], c.route);
        } else {
            EXPECT_EQ(response.headers.get("content-type"), "application/json");
            EXPECT_EQ(body["error"], "no route");
            EXPECT_EQ(body["path"], c.path);
        }
    }
    // Unmatched requests are logged as well.
    ASSERT_EQ(backend.requests().size(), std::size(cases));
    // Row 2 of the table: the logged path stays as it was sent, while the parameter is decoded
    // from "a%2Fb" to "a/b".
    EXPECT_EQ(backend.requests()[2].path, "/users/a%2Fb");
    EXPECT_EQ(backend.requests()[2].params.at("id"), "a/b");
    EXPECT_EQ(backend.requestsTo("/nowhere").size(), 1u);
    EXPECT_EQ(backend.requestsTo("/users/42").size(), 2u);  // GET and DELETE
}

TEST_F(FakeBackendTest, LogsTheRequestAsSent) {
    backend.on("POST", "/a%20b/echo", Reply::empty(204));
    SoupMessage* msg = soup_message_new("POST", url("/a%20b/echo?q=x%26y&q=2&plus=a+b&flag").c_str());
    SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
    soup_message_headers_append(headers, "X-Trace", "t1");
    soup_message_headers_append(headers, "X-Multi", "one");
    soup_message_headers_append(headers, "X-Multi", "two");
    // The length is given because the text has a zero byte; without it the string would end after
    // "bin".
    const std::string body("bin\0ary", 7);
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, "application/octet-stream", bytes);
    g_bytes_unref(bytes);

    EXPECT_EQ(runUntilComplete(client.send(msg)).status, 204);

    ASSERT_EQ(backend.requests().size(), 1u);
    const LoggedRequest& request = backend.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/a%20b/echo");
    EXPECT_EQ(request.rawQuery, "q=x%26y&q=2&plus=a+b&flag");
    // Both q values stay, in order. "%26" becomes "&" inside a value without splitting it, "+"
    // becomes a space, and a name without "=" gets an empty value.
    const std::vector<std::pair<std::string, std::string>> query{
        {"q", "x&y"}, {"q", "2"}, {"plus", "a b"}, {"flag", ""}};
    EXPECT_EQ(request.query, query);
    // Of repeated names the first value is given; a missing name gives nullopt, which differs from
    // the empty value of "flag".
    EXPECT_EQ(request.queryValue("q"), "x&y");
    EXPECT_EQ(request.queryValue("missing"), std::nullopt);
    // Sent as "X-Trace": names are found whatever their case.
    EXPECT_EQ(request.header("x-trace"), "t1");
    EXPECT_EQ(request.headers.getAll("x-multi"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.body, body);
    EXPECT_TRUE(request.parts.empty());
}

TEST_F(FakeBackendTest, KeepsConnectionsAliveAndFollowsChunkedBodies) {
    backend.on("POST", "/upload", Reply::empty(200));
    backend.on("GET", "/after%20upload", Reply::empty(200));
    // A body of unknown length goes out chunked; it looks like a request of its own.
    const std::string body = "x\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: h\r\n\r\n";
    SoupMessage* msg = soup_message_new("POST", url("/upload").c_str());
    // The stream reads from body without a copy, so body has to live until the upload is done.
    GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
    // The -1 says the length is unknown, and that is what makes libsoup send the body in chunks.
    soup_message_set_request_body(msg, "text/plain", stream, -1);
    g_object_unref(stream);

    auto upload = runUntilComplete(client.send(msg));
    auto after = runUntilComplete(client.get(url("/after%20upload")));
    EXPECT_EQ(upload.status, 200);
    EXPECT_EQ(after.status, 200);
    // The same connection serves both requests, so the backend must have read the upload exactly
    // to its end.
    EXPECT_EQ(upload.connectionId, after.connectionId);
    // Had the body's inner lines been taken for a request, there would be a third entry.
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(backend.requests()[0].body, body);
    EXPECT_EQ(backend.requests()[1].path, "/after%20upload");
}

TEST_F(FakeBackendTest, ParsesMultipartFormParts) {
    backend.on("POST", "/upload", Reply::empty(200));
    // Ten bytes with a line break and a zero byte among them, either of which could cut the part
    // short if the parser took it for text.
    const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
    SoupMultipart* multipart = soup_multipart_new("multipart/form-data");
    soup_multipart_append_form_string(multipart, "title", "Hello world");
    GBytes* file = g_bytes_new(png.data(), png.size());
    soup_multipart_append_form_file(multipart, "photo", "photo.png", "image/png", file);
    g_bytes_unref(file);
    SoupMessage* msg = soup_message_new_from_multipart(url("/upload").c_str(), multipart);
    soup_multipart_free(multipart);

    EXPECT_EQ(runUntilComplete(client.send(msg)).status, 200);

    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& parts = backend.requests()[0].parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "title");
    // A plain form field has no file name at all, which is told apart from an empty one.
    EXPECT_EQ(parts[0].filename, std::nullopt);
    EXPECT_EQ(parts[0].bytes, "Hello world");
    const MultipartPart* photo = backend.requests()[0].part("photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->filename, "photo.png");
    EXPECT_EQ(photo->contentType, "image/png");
    EXPECT_EQ(photo->bytes, png);
}

TEST_F(FakeBackendTest, SendsEveryHeaderOfAReplyIncludingRepeatedSetCookie) {
    backend.on("GET", "/login",
               Reply::text(200, "ok", "text/plain")
                   .withHeader("Set-Cookie", "session=abc; Path=/; HttpOnly")
                   .withHeader("Set-Cookie", "csrf=xyz; Path=/")
                   .withHeader("X-Request-Id", "r-1"));
    auto response = runUntilComplete(client.get(url("/login")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");
    EXPECT_EQ(response.headers.get("content-type"), "text/plain");
    EXPECT_EQ(response.headers.get("x-request-id"), "r-1");
    // Cookies must stay two values in order; joined into one line they could not be told apart
    // reliably.
    EXPECT_EQ(response.headers.getAll("set-cookie"),
              (std::vector<std::string>{"session=abc; Path=/; HttpOnly", "csrf=xyz; Path=/"}));
}

// Without a fallback the last reply of the list repeats: 503, 200, 200, 200. With one, the list
// runs out first and the fallback follows: 503, 502, 200, 200.
TEST_F(FakeBackendTest, SequencesAnswerOncePerRequestThenRepeatOrFallBack) {
    backend.onSequence("GET", "/repeat", {Reply::empty(503), Reply::empty(200)});
    backend.onSequence("GET", "/fallback", {Reply::empty(503), Reply::empty(502)}, Reply::empty(200));
    std::vector<int> repeat, fallback;
    // The calls alternate between the routes, which shows that each sequence keeps its own place.
    for (int i = 0; i < 4; ++i) {
        repeat.push_back(runUntilComplete(client.get(url("/repeat"))).status);
        fallback.push_back(runUntilComplete(client.get(url("/fallback"))).status);
    }
    EXPECT_EQ(repeat, (std::vector<int>{503, 200, 200, 200}));
    EXPECT_EQ(fallback, (std::vector<int>{503, 502, 200, 200}));
}

TEST_F(FakeBackendTest, AHandlerThatThrowsAnswers500AndIsReported) {
    std::vector<std::string> reported;
    // The handler refers to the local list, so it has to be removed before the test ends.
    setUncaughtErrorHandler([&](std::exception_ptr error, const std::string&) {
        reported.push_back(describeException(error));
    });
    backend.on("GET", "/boom", [](const LoggedRequest&) -> Reply { throw std::runtime_error("kaput"); });
    // A handler's reply is known only when it runs, so on() cannot refuse status 42. It turns into
    // a 500 and a report, just as a throw does.
    backend.on("GET", "/bad-status", [](const LoggedRequest&) { return Reply::empty(42); });
    EXPECT_EQ(runUntilComplete(client.get(url("/boom"))).status, 500);
    EXPECT_EQ(runUntilComplete(client.get(url("/bad-status"))).status, 500);
    setUncaughtErrorHandler(nullptr);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("kaput"), std::string::npos);
}

// Mistakes in a route or a fixed reply must show where the test sets them up, not later as an odd
// answer.
TEST_F(FakeBackendTest, RejectsBadRoutesAndReplies) {
    auto ok = Reply::empty(200);
    EXPECT_THROW(backend.on("", "/x", ok), std::invalid_argument);
    EXPECT_THROW(backend.on("GET", "x", ok), std::invalid_argument);
    EXPECT_THROW(backend.on("GET", "/x?y=1", ok), std::invalid_argument);
    // A wildcard has to be a whole segment and the last one, which rules out this pattern and the
    // next.
    EXPECT_THROW(backend.on("GET", "/a/*/b", ok), std::invalid_argument);
    EXPECT_THROW(backend.on("GET", "/a/b*", ok), std::invalid_argument);
    // A parameter needs a name, or its value could not be looked up.
    EXPECT_THROW(backend.on("GET", "/a/:", ok), std::invalid_argument);
    EXPECT_THROW(backend.on("GET", "/x", Reply::empty(1000)), std::invalid_argument);
    EXPECT_THROW(backend.on("GET", "/x", FakeBackend::Handler()), std::invalid_argument);
    EXPECT_THROW(backend.onSequence("GET", "/x", {}), std::invalid_argument);
    // Releasing with a reply that never comes would leave the requests pending as before.
    EXPECT_THROW(backend.releasePending(Reply::never()), std::invalid_argument);
}

TEST_F(FakeBackendTest, ADelayedReplyWaitsForTheClock) {
    ScopedVirtualClock clock;
    backend.on("GET", "/slow", Reply::json(200, {{"ok", true}}).after(seconds(5)));
    auto response = client.get(url("/slow"));
    // The delay starts when the request arrives, so the clock must not move before that.
    ASSERT_TRUE(backend.waitForRequests(1));
    clock->advance(milliseconds(4999));
    // 4999 ms is one short of the delay. The real 50 ms give a reply sent too early time to arrive
    // and be noticed.
    pumpFor(milliseconds(50));
    EXPECT_FALSE(response.isDone());
    clock->advance(milliseconds(1));
    EXPECT_EQ(runUntilComplete(response).body, R"({"ok":true})");
}

TEST_F(FakeBackendTest, AReplyThatNeverComesStaysPendingUntilReleased) {
    ScopedVirtualClock clock;
    backend.on("GET", "/hang", Reply::never());
    auto first = client.get(url("/hang"));
    auto second = client.get(url("/hang"));
    ASSERT_TRUE(backend.waitForRequests(2));
    // A pending reply is not just a long delay: an hour on the clock changes nothing.
    clock->advance(hours(1));
    pumpFor(milliseconds(50));
    EXPECT_FALSE(first.isDone());
    EXPECT_EQ(backend.pendingCount(), 2u);

    // One reply answers every pending request, so both clients read "late".
    backend.releasePending(Reply::text(200, "late"));
    EXPECT_EQ(backend.pendingCount(), 0u);
    EXPECT_EQ(runUntilComplete(first).body, "late");
    EXPECT_EQ(runUntilComplete(second).body, "late");
}

// A held answer: the route did its work, the client has not heard of it.
TEST_F(FakeBackendTest, AHeldAnswerIsWorkDoneButNotYetSaid) {
    int saves = 0;
    backend.on("PUT", "/items/:id", [&](const LoggedRequest&) { return Reply::text(200, "saved " + std::to_string(++saves)); });
    backend.on("GET", "/items/:id", Reply::text(200, "read"));
    // Holds by method as well as pattern, so the GET on the same path is still answered.
    backend.holdAnswers("PUT", "/items/:id");
    auto put = client.send(soup_message_new("PUT", url("/items/a").c_str()));
    auto read = client.get(url("/items/a"));
    ASSERT_TRUE(backend.waitForRequests(2));
    EXPECT_EQ(runUntilComplete(read).body, "read") << "other routes answer as ever";
    // The handler has run once while the PUT is still unanswered, which is the state a client
    // would face if its save went through unheard.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(backend.pendingCount(), 1u);
    pumpUntilIdle();
    EXPECT_FALSE(put.isDone());
    // Ends the holding for later answers. The one already held still waits and goes out with the
    // next call, which returns how many it released.
    backend.stopHoldingAnswers();
    EXPECT_EQ(backend.releaseHeldAnswers(), 1u);
    EXPECT_EQ(runUntilComplete(put).body, "saved 1");
    EXPECT_EQ(backend.pendingCount(), 0u);
}

TEST_F(FakeBackendTest, ADroppedConnectionIsAnIoErrorForTheClient) {
    ScopedVirtualClock clock;
    backend.on("GET", "/drop", Reply::drop());
    backend.on("GET", "/drop-later", Reply::drop().after(seconds(2)));
    for (const char* path : {"/drop", "/drop-later"}) {
        SCOPED_TRACE(path);
        Client fresh;  // a reused connection would make libsoup retry
        auto response = fresh.get(url(path));
        // requests() counts over the whole test: the first round waits for 1, the second for 2.
        ASSERT_TRUE(backend.waitForRequests(backend.requests().size() + 1));
        // Covers the delay of "/drop-later"; "/drop" does not need it.
        clock->advance(seconds(2));
        ASSERT_TRUE(pumpUntil([&] { return response.isDone(); }));
        try {
            // Rethrows the error the future was completed with.
            response.value();
            ADD_FAILURE() << "expected an I/O error";
        } catch (const ClientError& error) {
            EXPECT_EQ(error.domain, G_IO_ERROR) << error.what();
        }
    }
    // One request per path shows that the client did not quietly try again.
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(FakeBackendTest, EventStreamChunksArriveAsTheClockAdvances) {
    ScopedVirtualClock clock;
    // Each delay counts from the chunk before it, so "b" is due at 1 s and "c" at 2 s.
    backend.on("GET", "/events",
               Reply::eventStream({{Duration(0), "data: a\n\n"}, {seconds(1), "data: b\n\n"}, {seconds(1), "data: c\n\n"}}));
    StreamReader reader(client.session(), url("/events"));
    ASSERT_TRUE(pumpUntil([&] { return reader.received() == "data: a\n\n"; }));
    EXPECT_EQ(soup_message_get_status(reader.message()), 200u);
    EXPECT_STREQ(soup_message_headers_get_content_type(soup_message_get_response_headers(reader.message()), nullptr),
                 "text/event-stream");

    // Stops 1 ms before the second chunk is due; the next advance reaches it exactly.
    clock->advance(milliseconds(999));
    pumpFor(milliseconds(50));
    EXPECT_EQ(reader.received(), "data: a\n\n");
    clock->advance(milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return reader.received() == "data: a\n\ndata: b\n\n"; }));
    EXPECT_FALSE(reader.ended());

    clock->advance(seconds(1));
    // By default the stream closes after its last chunk, which the reader sees as a clean end.
    ASSERT_TRUE(pumpUntil([&] { return reader.ended(); }));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.received(), "data: a\n\ndata: b\n\ndata: c\n\n");
    ASSERT_EQ(backend.streams().size(), 1u);
    // A closed stream stays in the list, so a test can still ask about it.
    EXPECT_FALSE(backend.streams()[0]->isOpen());
}

TEST_F(FakeBackendTest, AnOpenEventStreamTakesChunksFromTheTest) {
    backend.on("GET", "/live", Reply::eventStream({}, /*closeAtEnd=*/false));
    StreamReader reader(client.session(), url("/live"));
    // The headers come at once, before any chunk.
    ASSERT_TRUE(pumpUntil([&] { return reader.opened(); }));
    ASSERT_EQ(backend.streams().size(), 1u);
    // Keeps its own handle to the stream, through which the test plays the server.
    auto stream = backend.streams()[0];
    EXPECT_TRUE(stream->isOpen());

    stream->push("data: 1\n\n");
    ASSERT_TRUE(pumpUntil([&] { return reader.received() == "data: 1\n\n"; }));
    stream->push("data: 2\n\n");
    ASSERT_TRUE(pumpUntil([&] { return reader.received() == "data: 1\n\ndata: 2\n\n"; }));

    stream->close();
    // Closed at once on the server side; the client learns of it only as the loop runs.
    EXPECT_FALSE(stream->isOpen());
    ASSERT_TRUE(pumpUntil([&] { return reader.ended(); }));
    EXPECT_FALSE(reader.failed());
    // Pushing to a closed stream is an error in the test and throws instead of losing the chunk.
    EXPECT_THROW(stream->push("late"), std::logic_error);
}

// Uses no fixture, because the backend must go away in the middle of the test while the client
// lives on. The clock is declared first and so outlasts both.
TEST(FakeBackendShutdown, EndsHeldRequestsAndOpenStreamsAndGoesQuiet) {
    ScopedVirtualClock clock;
    Client client;
    auto backend = std::make_unique<FakeBackend>();
    backend->on("GET", "/hang", Reply::never());
    backend->on("GET", "/slow", Reply::empty(200).after(seconds(5)));
    // With "/hang" and "/slow" this covers a request without a timer, one with a timer, and an
    // open stream with a chunk still due.
    backend->on("GET", "/live", Reply::eventStream({{seconds(1), "data: later\n\n"}}, false));
    auto hang = client.get(backend->baseUrl() + "/hang");
    auto slow = client.get(backend->baseUrl() + "/slow");
    StreamReader reader(client.session(), backend->baseUrl() + "/live");
    ASSERT_TRUE(backend->waitForRequests(3));
    // The headers must be through first, so that the reader ends as an open stream and not as a
    // failed request.
    ASSERT_TRUE(pumpUntil([&] { return reader.opened(); }));
    // This handle outlives the backend, so it has to know by itself that the stream is closed.
    auto stream = backend->streams().at(0);

    backend.reset();
    EXPECT_FALSE(stream->isOpen());
    EXPECT_THROW(stream->push("x"), std::logic_error);
    clock->advance(seconds(10));  // the cancelled timers must not fire into the gone backend
    ASSERT_TRUE(pumpUntil([&] { return hang.isDone() && slow.isDone() && reader.ended(); }));
    // Neither request got a response before its connection closed, so both futures hold an error.
    EXPECT_THROW(hang.value(), ClientError);
    EXPECT_THROW(slow.value(), ClientError);
    // libsoup reads a chunked body cut off by the server as a plain end.
    EXPECT_EQ(reader.received(), "");
}

}  // namespace

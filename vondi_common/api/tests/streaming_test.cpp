// Streamed replies (server-sent events) against a loopback FakeBackend.
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/config/config.h"

#include "engine/async/async.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace vondi;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::runUntilComplete;
using testing_support::StreamChunk;

namespace {

// Opens streaming connections through the real client against a loopback server and follows them
// from the headers to the end of the body. A test scripts replies on the backend, opens a
// connection, and then pushes or ends data through backend.streams(), pumping the loop until the
// reader has caught up. Time is virtual, so a timeout passes only when a test advances the clock.
class StreamingTest : public ::testing::Test {
protected:
    // Declared first so that it exists before the backend and client are built and outlives both:
    // members are destroyed in reverse order.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<HttpClientWrapper> client;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // The loopback server becomes the configured REST host, the same address that request()
        // builds its URLs on.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // An opaque token: with no expiry claim it is fetched anew for each request.
        client = std::make_shared<HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>("stream-token")); },
            [] { return engine::makeReadyFuture(std::optional<std::string>("stream-token")); });
    }
    void TearDown() override { Config::resetForTesting(); }

    // Sets neither a method nor an Authorization header: the request goes out as a GET, and the
    // client adds the token itself.
    PreparedRequest request(const std::string& path) const {
        PreparedRequest prepared;
        prepared.url = backend.baseUrl() + path;
        prepared.headers = {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}};
        return prepared;
    }

    // Returns null both when the future never finishes and when it succeeds. Callers must assert
    // the result before rethrowing it, since rethrowing a null pointer is undefined.
    std::exception_ptr failureOf(const engine::Future<std::shared_ptr<HttpStreamingConnection>>& future) {
        if (!pumpUntil([&] { return future.isDone(); })) return nullptr;
        return future.hasError() ? future.error() : nullptr;
    }
};

TEST_F(StreamingTest, DeliversChunksAsTheServerSendsThem) {
    // The false leaves the stream open after the scripted chunk, so that the test can push the
    // rest by hand.
    backend.on("GET", "/go-api/notifications/me/stream",
               Reply::eventStream({StreamChunk{0s, "event: hello\n"}}, false));
    // The future completes while the body is still open, so status and headers can be read before
    // any end of stream.
    auto connection = runUntilComplete(client->openStreamingConnection(request("/go-api/notifications/me/stream")));
    EXPECT_EQ(connection->response().statusCode, 200);
    EXPECT_EQ(connection->response().headers.at("content-type"), "text/event-stream");
    EXPECT_FALSE(connection->isClosed());

    std::vector<std::string> lines;
    bool done = false;
    auto subscription = utf8Lines(connection->response().stream)
                            .listen([&](const std::string& line) { lines.push_back(line); }, nullptr,
                                    [&] { done = true; });
    // Seeing the first line also proves that the server has started the stream, so streams().at(0)
    // exists.
    ASSERT_TRUE(pumpUntil([&] { return lines.size() == 1; }));
    auto& live = *backend.streams().at(0);
    live.push("data: {\"id\":1}\n\n");
    // The push held two breaks, giving the data line and the empty line after it: 1 + 2 = 3.
    ASSERT_TRUE(pumpUntil([&] { return lines.size() == 3; }));
    live.push("data: {\"id\":");
    live.push("2}\r\n");
    // The two halves make one line and \r\n is one break, so the count rises by one, to 4.
    ASSERT_TRUE(pumpUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"event: hello", "data: {\"id\":1}", "", "data: {\"id\":2}"}));
    // A stream that is merely quiet must not look finished.
    EXPECT_FALSE(done);

    live.close();
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    const auto& sent = backend.requests().at(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer stream-token");
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_FALSE(sent.header("Content-Type"));
}

TEST_F(StreamingTest, ACutBetweenChunksIsAnErrorWhereTheClosingChunkIsAnEnd) {
    backend.on("GET", "/go-api/notifications/me/stream", Reply::eventStream({StreamChunk{0s, ": hi\n"}}, false));
    // Error and done are kept apart because a cut stream reports both.
    struct Outcome {
        std::vector<std::string> lines;
        std::string error;
        bool done = false;
    };
    // The same chunked stream, ended by the server with its closing chunk, then cut off without one.
    const struct {
        const char* name;
        bool cut;
    } cases[] = {{"closed", false}, {"cut", true}};
    // Each pass opens one more stream, so i also picks this pass's stream from the backend's list.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto connection = runUntilComplete(client->openStreamingConnection(request("/go-api/notifications/me/stream")));
        Outcome outcome;
        auto subscription = utf8Lines(connection->response().stream)
                                .listen([&](const std::string& line) { outcome.lines.push_back(line); },
                                        [&](std::exception_ptr error) {
                                            try {
                                                std::rethrow_exception(error);
                                            } catch (const HttpTransportError& e) {
                                                outcome.error = e.what();
                                            } catch (const std::exception& e) {
                                                // The prefix makes the comparison below fail for any
                                                // other exception type, even one with the same text.
                                                outcome.error = std::string("unexpected: ") + e.what();
                                            }
                                        },
                                        [&] { outcome.done = true; });
        ASSERT_TRUE(pumpUntil([&] { return outcome.lines.size() == 1; }));
        auto& live = *backend.streams().at(i);
        live.push("data: {\"id\":1}\n\n");
        ASSERT_TRUE(pumpUntil([&] { return outcome.lines.size() == 3; }));
        if (cases[i].cut) {
            live.breakOff();
        } else {
            live.close();
        }
        // Done arrives in both cases, so a reader cannot take it as proof of a complete stream;
        // only the error tells a cut from an end.
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.error, cases[i].cut ? "Connection terminated unexpectedly" : "");
        // The lines that came before the cut are still delivered.
        EXPECT_EQ(outcome.lines, (std::vector<std::string>{": hi", "data: {\"id\":1}", ""}));
    }
}

TEST_F(StreamingTest, CloseAbortsTheRequestAndEndsTheBody) {
    // With no chunks scripted, the headers alone are enough to open the connection.
    backend.on("GET", "/go-api/notifications/me/stream", Reply::eventStream({}, false));
    auto connection = runUntilComplete(client->openStreamingConnection(request("/go-api/notifications/me/stream")));
    bool done = false;
    auto subscription = connection->response().stream.listen([](const Bytes&) {}, nullptr, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return !backend.streams().empty(); }));

    connection->close();
    EXPECT_TRUE(connection->isClosed());
    EXPECT_TRUE(connection->abortSignal().aborted());
    // A second close must be harmless.
    connection->close();
    // The server has ended nothing at this point: the local close alone finishes the body for its
    // listener.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The connection is gone: the server finds out when it next writes.
    auto& live = *backend.streams()[0];
    // A single write may still succeed after the peer has gone, so the test keeps writing until
    // the server notices, and stops pushing once the stream is no longer open.
    EXPECT_TRUE(pumpUntil([&] {
        if (live.isOpen()) live.push(": ping\n");
        return !live.isOpen();
    }));
}

TEST_F(StreamingTest, RejectedCredentialsFailAsExpiredToken) {
    backend.on("GET", "/go-api/denied", Reply::text(403, "forbidden"));
    backend.on("GET", "/go-api/expired", Reply::json(401, {{"error", "expired"}}));
    // Both statuses give the same message and code, so a caller that needs to tell 401 from 403
    // has only the cause text.
    for (auto [path, status] : {std::pair{"/go-api/expired", 401}, std::pair{"/go-api/denied", 403}}) {
        SCOPED_TRACE(path);
        auto failure = failureOf(client->openStreamingConnection(request(path)));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const AuthenticationError& e) {
            EXPECT_EQ(e.message(), "SSE authentication failed");
            EXPECT_EQ(e.code(), "TOKEN_EXPIRED");
            EXPECT_EQ(e.causeText(), "HTTP " + std::to_string(status));
        } catch (...) {
            FAIL() << "expected an AuthenticationError";
        }
    }
    // No retry: one request each.
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(StreamingTest, OtherStatusesAreLeftToTheReader) {
    backend.on("GET", "/go-api/broken", Reply::text(503, "maintenance"));
    auto connection = runUntilComplete(client->openStreamingConnection(request("/go-api/broken")));
    // The future succeeds even for a 503, so callers must look at the status before reading the
    // body as events.
    EXPECT_EQ(connection->response().statusCode, 503);
}

TEST_F(StreamingTest, NoHeadersWithinThirtySecondsTimesOut) {
    backend.on("GET", "/go-api/notifications/me/stream", Reply::never());
    auto future = client->openStreamingConnection(request("/go-api/notifications/me/stream"));
    ASSERT_TRUE(backend.waitForRequests(1));
    // The request reaching the server does not prove that the timeout is armed. Advancing the
    // clock too soon would start the 30 seconds from a later moment, so the test waits until a
    // timer is due exactly then.
    ASSERT_TRUE(pumpUntil([&] { return clock->nextDue() == clock->monotonicNow() + 30s; }));
    // After 29 seconds the request must still be pending; the one second that follows reaches the
    // limit exactly.
    clock->advance(29s);
    EXPECT_FALSE(future.isDone());
    clock->advance(1s);
    auto failure = failureOf(future);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const engine::TimeoutError& e) {
        EXPECT_STREQ(e.what(), "Streaming request timed out after 30s");
    } catch (...) {
        FAIL() << "expected a TimeoutError";
    }
}

TEST_F(StreamingTest, FollowsRedirectsWithoutCarryingTheTokenElsewhere) {
    // A second server listens at its own address, which makes it a different origin from the
    // configured host.
    FakeBackend other;
    other.on("GET", "/events", Reply::eventStream({StreamChunk{0s, "ok\n"}}));
    backend.on("GET", "/go-api/stream",
               Reply::empty(307).withHeader("Location", other.baseUrl() + "/events"));
    // The relative Location is resolved against the current URL and leads back to itself, so
    // nothing but the redirect limit can end it.
    backend.on("GET", "/go-api/loop", Reply::empty(302).withHeader("Location", "/go-api/loop"));

    auto connection = runUntilComplete(client->openStreamingConnection(request("/go-api/stream")));
    // The 307 is followed inside the same future; the caller sees only the final reply.
    EXPECT_EQ(connection->response().statusCode, 200);
    ASSERT_EQ(other.requests().size(), 1u);
    // The token is dropped because the redirect leaves the API's origin, while harmless headers
    // such as Accept go along.
    EXPECT_FALSE(other.requests()[0].header("Authorization"));
    EXPECT_EQ(other.requests()[0].header("Accept"), "text/event-stream");

    auto looping = failureOf(client->openStreamingConnection(request("/go-api/loop")));
    ASSERT_TRUE(looping);
    EXPECT_THROW(std::rethrow_exception(looping), HttpTransportError);
    // The first request and five redirects.
    EXPECT_EQ(backend.requestsTo("/go-api/loop").size(), 6u);
}

// Two open streams (the notification stream and an agent session's, as the
// tender page holds) and a REST call the server holds: a further GET still
// goes out at once. With a shared pool of two connections per host it waited
// until the held call timed out.
TEST_F(StreamingTest, RestCallsNeverWaitBehindOpenStreams) {
    backend.on("GET", "/go-api/notifications/me/stream", Reply::eventStream({}, false));
    backend.on("GET", "/go-api/agent/sessions/s1/events", Reply::eventStream({}, false));
    backend.on("GET", "/go-api/working-hours", Reply::never());
    backend.on("GET", "/go-api/users/me", Reply::json(200, {{"id", "u1"}}));

    // The two vectors keep the connections and their subscriptions beyond the loop that creates
    // them, so both streams stay in use during the REST calls.
    std::vector<std::shared_ptr<HttpStreamingConnection>> open;
    std::vector<engine::Subscription> reading;
    for (const char* path : {"/go-api/notifications/me/stream", "/go-api/agent/sessions/s1/events"}) {
        open.push_back(runUntilComplete(client->openStreamingConnection(request(path))));
        reading.push_back(open.back()->response().stream.listen([](const Bytes&) {}));
    }
    ASSERT_TRUE(pumpUntil([&] { return backend.streams().size() == 2; }));
    auto held = client->get(backend.baseUrl() + "/go-api/working-hours");
    // A pending count of 1 shows that the held call has reached the server and occupies a
    // connection, rather than waiting inside the client.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));

    // The virtual clock stands still: only an answer that needs no time
    // passing on it can complete the GET.
    const auto before = clock->monotonicNow();
    auto me = client->get(backend.baseUrl() + "/go-api/users/me");
    EXPECT_EQ(runUntilComplete(me).statusCode, 200);
    // An unchanged clock rules out that the GET got through because some timeout freed a
    // connection.
    EXPECT_EQ(clock->monotonicNow(), before);
    // The held call is still unanswered and, as checked next, both streams are still there, so
    // nothing was given up to make room for the GET.
    EXPECT_FALSE(held.isDone());
    EXPECT_EQ(backend.streams().size(), 2u);

    // Streams do not queue behind one another either: a third opens while both stay open.
    backend.on("GET", "/go-api/assessments/a1/events", Reply::eventStream({}, false));
    auto third = runUntilComplete(client->openStreamingConnection(request("/go-api/assessments/a1/events")));
    EXPECT_EQ(third->response().statusCode, 200);
}

}  // namespace

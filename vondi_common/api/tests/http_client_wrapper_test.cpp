// The wrapper against a loopback FakeBackend, with time on the virtual clock.
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"

#include "engine/async/async.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/jwt_text.h"

#include <glib.h>
#include <gtest/gtest.h>

using namespace vondi;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// A token that stays valid for a year of virtual time.
std::string makeToken(const std::string& subject) {
    // The subject makes the two test tokens differ, so a header shows which one was sent. The
    // expiry is in seconds: the same base as in the test of the expiring token, plus 365 days of
    // 86400 seconds instead of 300 seconds.
    Json payload{{"sub", subject}, {"exp", 1767225600 + 365 * 86400}};
    return testing_support::unsignedJwt(payload);
}

// Gives the tests a real wrapper over loopback HTTP. The wrapper asks back for tokens through two
// functions that count their calls, and the tests change provided or refresher to script what they
// answer.
class HttpClientWrapperTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::string token = makeToken("first");
    std::string refreshedToken = makeToken("second");
    int providerCalls = 0;
    int refresherCalls = 0;
    // Copied from token when the fixture is built, so token has to stay declared above it.
    std::optional<std::string> provided = token;
    std::function<engine::Future<std::optional<std::string>>()> refresher = [this] {
        ++refresherCalls;
        return engine::makeReadyFuture(std::optional<std::string>(refreshedToken));
    };

    void SetUp() override {
        // The settings are process-wide; resetting them before and after keeps one test's address
        // from reaching the next.
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // Makes the backend the REST origin. The wrapper adds the token and the cookies only to
        // requests for that origin, so without this line the tests would see neither.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
    }
    void TearDown() override { Config::resetForTesting(); }

    std::shared_ptr<HttpClientWrapper> makeClient(bool enableLogging = false) {
        // Both functions read the fixture's members when they are called, so a test can change
        // provided or refresher after the client exists.
        return std::make_shared<HttpClientWrapper>(
            [this] {
                ++providerCalls;
                return engine::makeReadyFuture(provided);
            },
            [this] { return refresher(); }, enableLogging);
    }

    std::string url(const std::string& path) const { return backend.baseUrl() + path; }

    // Records the virtual time at which each request arrives.
    FakeBackend::Handler timed(std::vector<engine::Duration>& times, std::function<Reply(const LoggedRequest&)> reply) {
        // Keeps a reference to times, so the vector must live as long as requests can arrive;
        // reply is copied.
        return [this, &times, reply](const LoggedRequest& request) {
            times.push_back(clock->monotonicNow());
            return reply(request);
        };
    }

    // Waits until the next timer is due `after` from now (the attempt has
    // finished and its wait is scheduled), then lets that time pass.
    void advanceWhenDue(engine::Duration after) {
        auto due = clock->monotonicNow() + after;
        // The clock stands still while real socket traffic is pumped. During an attempt the next
        // timer can be its 30 s time limit, so looking for exactly 1 s waits until the reply has
        // come and the retry is scheduled. Moving the clock sooner would shift the moment from
        // which the wait counts.
        ASSERT_TRUE(pumpUntil([&] { return clock->nextDue() == due; })) << "no timer due in " << after.count() << "us";
        clock->advance(after);
    }

    template <typename T>
    std::exception_ptr failureOf(const engine::Future<T>& future) {
        // Null means either that the future succeeded or that it did not finish in time, so
        // callers check for null before they look at the error.
        if (!pumpUntil([&] { return future.isDone(); })) return nullptr;
        return future.hasError() ? future.error() : nullptr;
    }
};

// The ApiError a future failed with, keeping its class; null for anything else.
std::shared_ptr<ApiError> apiError(const std::exception_ptr& error) {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        // Caught by reference and cloned, because a copy made as ApiError would lose the subclass
        // that as() tests for.
        return e.clone();
    } catch (...) {
        return nullptr;
    }
}

template <typename E>
std::shared_ptr<E> as(const std::exception_ptr& error) {
    // Null unless the error is an E or derived from it, so a non-null result proves the class as
    // well.
    return std::dynamic_pointer_cast<E>(apiError(error));
}

// Works for any exception class, where as() can only see ApiError and its subclasses.
template <typename E>
bool failedWith(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST_F(HttpClientWrapperTest, GetSendsTokenAndJsonTypeAndDecodesTheReply) {
    backend.on("GET", "/go-api/things", Reply::json(200, {{"name", "café"}}));
    auto client = makeClient();
    auto reply = runUntilComplete(client->get(url("/go-api/things")));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.json()["name"], "café");
    EXPECT_EQ(reply.headers.at("content-type"), "application/json");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(backend.requests()[0].header("Content-Type"), "application/json");
    EXPECT_EQ(providerCalls, 1);
}

TEST_F(HttpClientWrapperTest, RejectedTokenIsRefreshedOnceAndReplayedAfterOneSecond) {
    std::vector<engine::Duration> times;
    int calls = 0;
    backend.on("GET", "/go-api/me", timed(times, [&](const LoggedRequest&) {
                   return ++calls == 1 ? Reply::json(401, {{"error", "expired"}}) : Reply::json(200, {{"ok", true}});
               }));
    auto client = makeClient();
    auto future = client->get(url("/go-api/me"));
    advanceWhenDue(1s);
    // The refusal triggers one refresh, and the second check after the reply shows that the replay
    // did not ask for another.
    EXPECT_EQ(refresherCalls, 1);
    EXPECT_EQ(runUntilComplete(future).statusCode, 200);
    EXPECT_EQ(times, (std::vector<engine::Duration>{0s, 1s}));
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer " + token);
    // The Authorization header is built anew for the replay; sending the first request again
    // unchanged would repeat the refused token.
    EXPECT_EQ(backend.requests()[1].header("Authorization"), "Bearer " + refreshedToken);
    EXPECT_EQ(client->currentToken(), refreshedToken);
    EXPECT_EQ(refresherCalls, 1);
}

TEST_F(HttpClientWrapperTest, ServerErrorsRepeatOnlyForIdempotentVerbs) {
    std::vector<engine::Duration> times;
    backend.on("GET", "/go-api/report", timed(times, [](const LoggedRequest&) { return Reply::text(503, "busy"); }));
    backend.on("POST", "/go-api/report", Reply::text(503, "busy"));
    backend.on("PATCH", "/go-api/report", Reply::text(503, "busy"));
    auto client = makeClient();

    auto get = client->get(url("/go-api/report"));
    // Each step first waits for the request to arrive, then for its retry timer, so the recorded
    // times are exact: 0 s, 1 s later, and 2 s after that.
    ASSERT_TRUE(backend.waitForRequests(1));
    advanceWhenDue(1s);
    ASSERT_TRUE(backend.waitForRequests(2));
    advanceWhenDue(2s);
    auto getFailure = as<ServerError>(failureOf(get));
    ASSERT_NE(getFailure, nullptr);
    EXPECT_EQ(getFailure->statusCode(), 503);
    EXPECT_EQ(times, (std::vector<engine::Duration>{0s, 1s, 3s}));

    auto post = client->post(url("/go-api/report"), {.body = Json{{"a", 1}}});
    EXPECT_NE(as<ServerError>(failureOf(post)), nullptr);
    // An absent PATCH body goes out as the JSON literal null.
    auto patch = client->patch(url("/go-api/report"), std::nullopt);
    EXPECT_NE(as<ServerError>(failureOf(patch)), nullptr);
    // Nothing is due at all, so neither verb has a retry waiting and no time limit of a finished
    // request is left over.
    EXPECT_FALSE(clock->nextDue()) << "a wait was scheduled for a POST or PATCH";

    // Three GET attempts plus one POST and one PATCH; the entries 3 and 4 below depend on that
    // order.
    ASSERT_EQ(backend.requestsTo("/go-api/report").size(), 5u);
    EXPECT_EQ(backend.requests()[3].method, "POST");
    EXPECT_EQ(backend.requests()[3].body, R"({"a":1})");
    EXPECT_EQ(backend.requests()[4].method, "PATCH");
    EXPECT_EQ(backend.requests()[4].body, "null");
    EXPECT_EQ(backend.requests()[4].header("Content-Type"), "application/json");
}

TEST_F(HttpClientWrapperTest, BodiesOfEachVerb) {
    backend.on("PUT", "/go-api/blob", Reply::empty(204));
    backend.on("POST", "/go-api/text", Reply::empty(201));
    backend.on("DELETE", "/go-api/item", Reply::empty(204));
    auto client = makeClient();
    // Bytes go out raw and a string goes out as written, without being quoted as JSON; only the
    // Json value is serialised.
    runUntilComplete(client->put(url("/go-api/blob"), {.body = Bytes{0x00, 0xFF, 0x10}}));
    runUntilComplete(client->post(url("/go-api/text"),
                                  {.body = std::string("{\"raw\":true}"), .headers = {{"content-type", "text/x"}}}));
    runUntilComplete(client->del(url("/go-api/item"), {.body = Json{{"reason", "dup"}}}));
    runUntilComplete(client->del(url("/go-api/item")));
    const auto& log = backend.requests();
    ASSERT_EQ(log.size(), 4u);
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(log[0].body, std::string("\x00\xFF\x10", 3));
    EXPECT_EQ(log[1].body, "{\"raw\":true}");
    // The caller's header replaces the built one of the same name, whatever its case.
    EXPECT_EQ(log[1].headers.getAll("Content-Type"), std::vector<std::string>{"text/x"});
    EXPECT_EQ(log[2].body, R"({"reason":"dup"})");
    EXPECT_EQ(log[3].body, "");
}

// An upload's bytes are held once: sent raw on every attempt and every hop,
// never consumed, and let go by the client once the request is over.
TEST_F(HttpClientWrapperTest, HeldBytesGoOutWholeOnEveryAttemptAndHopAndAreLetGo) {
    int calls = 0;
    backend.on("PUT", "/go-api/blob", [&](const LoggedRequest&) {
        return ++calls == 1 ? Reply::text(503, "busy") : Reply::empty(204);
    });
    backend.on("POST", "/go-api/list", Reply::empty(201));
    backend.on("PUT", "/moved", Reply::empty(307).withHeader("Location", "/go-api/blob"));
    const std::string raw("\x00\xFF\x10", 3);
    auto held = std::make_shared<const Bytes>(raw.begin(), raw.end());
    auto client = makeClient();
    {
        // The future and the request objects die with this block, so that they cannot count as
        // holders at the end of the test.
        auto put = client->put(url("/go-api/blob"), {.body = SharedBytes(held)});
        ASSERT_TRUE(backend.waitForRequests(1));
        advanceWhenDue(1s);
        EXPECT_EQ(runUntilComplete(put).statusCode, 204);
        runUntilComplete(client->post(url("/go-api/list"), {.body = SharedBytes(held)}));
        // Goes straight to http_io, without the wrapper. Status 307 requires the same method and
        // body at the new address, so the bytes are needed twice in one call.
        http_io::Request redirected{"PUT", url("/moved"), {}, std::nullopt, std::nullopt, 1};
        http_io::Options options;
        options.sharedBody = held;
        EXPECT_EQ(
            runUntilComplete(http_io::send(http_io::createPlatformClient(), std::move(redirected), std::move(options)))
                .status,
            204);
    }
    const auto& log = backend.requests();
    // Two tries of the PUT, the POST, then /moved and its target. The last PUT is the third to
    // /go-api/blob, so the counter above lets it through with 204.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].body, raw);
    EXPECT_EQ(log[1].body, raw);
    // Elsewhere held bytes are JSON numbers, as bytes are.
    EXPECT_EQ(log[2].body, "[0,255,16]");
    EXPECT_EQ(log[3].path, "/moved");
    EXPECT_EQ(log[3].body, raw);
    EXPECT_EQ(log[4].body, raw);
    EXPECT_EQ(std::string(held->begin(), held->end()), raw);
    // The one holder left is this test's own pointer. The client may let go slightly after the
    // reply is delivered, so the loop is pumped until the count drops.
    EXPECT_TRUE(pumpUntil([&] { return held.use_count() == 1; })) << held.use_count() << " holders left";
}

TEST_F(HttpClientWrapperTest, StickyCookiesAreStoredReplacedRemovedAndYieldToTheCallers) {
    int calls = 0;
    backend.on("GET", "/go-api/ping", [&](const LoggedRequest&) {
        ++calls;
        Reply reply = Reply::json(200, Json::object());
        if (calls == 1) {
            // The date holds a comma, the same character that joins repeated Set-Cookie headers,
            // so splitting at every comma would cut this cookie in two.
            reply.withHeader("Set-Cookie", "AWSALB=abc; Expires=Tue, 03 Feb 2026 10:00:00 GMT; Path=/")
                .withHeader("Set-Cookie", "AWSALBCORS=def; Path=/; SameSite=None; Secure")
                .withHeader("Set-Cookie", "AWSALBTG=tg1; Path=/")
                .withHeader("Set-Cookie", "session=other; Path=/");
        } else if (calls == 2) {
            // Lower case and an empty value together: the name must still match AWSALB, and the
            // stored cookie is removed, which leaves AWSALBCORS for the third request.
            reply.withHeader("Set-Cookie", "awsalb=; Path=/");
        }
        return reply;
    });
    backend.on("POST", "/go-api/ping", Reply::empty(200));
    auto client = makeClient();
    runUntilComplete(client->get(url("/go-api/ping")));
    // Of the four cookies set by the first reply, the two load balancer ones are kept, in the
    // order they came.
    EXPECT_EQ(client->stickyCookies().entries(),
              (std::vector<std::pair<std::string, std::string>>{{"AWSALB", "abc"}, {"AWSALBCORS", "def"}}));
    runUntilComplete(client->get(url("/go-api/ping")));
    runUntilComplete(client->get(url("/go-api/ping")));
    runUntilComplete(client->post(url("/go-api/ping"), {.headers = {{"cookie", "mine=1"}}}));

    const auto& log = backend.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[0].header("Cookie"));
    EXPECT_EQ(log[1].header("Cookie"), "AWSALB=abc; AWSALBCORS=def");
    EXPECT_EQ(log[2].header("Cookie"), "AWSALBCORS=def");
    // getAll shows there is a single Cookie header: the stored cookie is neither added to the
    // caller's nor sent beside it.
    EXPECT_EQ(log[3].headers.getAll("Cookie"), std::vector<std::string>{"mine=1"});
}

// A reply past the cap fails where the cap falls, whether it declares its
// length or comes in chunks; it is not asked again, and none of it (not even
// its cookies) is kept. The declared length fails at the headers, so the
// default cap costs nothing to show; a chunked reply is read up to its cap, so
// that case sets a small one of its own rather than stream the default's 32 MiB.
TEST_F(HttpClientWrapperTest, RepliesPastTheCapFailAndLeaveNothingBehind) {
    const std::size_t over = http_io::maxRecordReplyBytes + 1;
    const std::size_t chunkedCap = std::size_t{1} << 20;
    backend.on("GET", "/go-api/sized",
               Reply::text(200, std::string(over, ' '), "application/json").withHeader("Set-Cookie", "AWSALB=cut; Path=/"));
    // 40 chunks of 64 KiB make 2.5 MiB, well over the 1 MiB cap of this case.
    std::vector<testing_support::StreamChunk> chunks(40, {engine::Duration(0), std::string(std::size_t{64} << 10, ' ')});
    backend.on("GET", "/go-api/chunked", Reply::eventStream(chunks).withHeader("Set-Cookie", "AWSALB=cut; Path=/"));
    backend.on("GET", "/go-api/report.pdf", Reply::text(200, std::string(over, '%'), "application/pdf"));
    backend.on("GET", "/go-api/small", Reply::json(200, {{"name", "a longer name"}}));
    auto client = makeClient();
    const std::pair<const char*, std::shared_ptr<ApiError>> failures[] = {
        {"declared", apiError(failureOf(client->get(url("/go-api/sized"))))},
        {"chunked", apiError(failureOf(client->get(url("/go-api/chunked"), {.maxReplyBytes = chunkedCap})))}};
    for (const auto& [what, error] : failures) {
        ASSERT_TRUE(error) << what;
        EXPECT_EQ(error->message(), "The server's reply was too large") << what;
        EXPECT_EQ(error->code(), "REPLY_TOO_LARGE") << what;
    }
    // One request for each call, which shows that a reply too large is not retried.
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_TRUE(client->stickyCookies().entries().empty());

    // A file read whole has the larger cap; any call may set its own. This one
    // does stream 32 MiB, which at -O0 on a loaded machine can take seconds:
    // the limit is only there to end a hung wait.
    const auto pdf = runUntilComplete(client->get(url("/go-api/report.pdf"), {.maxReplyBytes = http_io::maxFileReplyBytes}),
                                      std::chrono::seconds(60));
    EXPECT_EQ(pdf.bodyBytes.size(), over);
    // A cap belongs to its call: the same small reply fails under 8 bytes and is read normally by
    // the next call, which sets none.
    EXPECT_TRUE(apiError(failureOf(client->get(url("/go-api/small"), {.maxReplyBytes = 8}))));
    EXPECT_EQ(runUntilComplete(client->get(url("/go-api/small"))).json()["name"], "a longer name");
}

// A file read from its bytes alone is not decoded as text, so bytes that are
// no text in the declared charset still arrive whole; an error reply is still
// read for its message.
TEST_F(HttpClientWrapperTest, ABytesOnlyReadSkipsTheTextButNotTheErrorMessage) {
    // Holds a zero byte, hence the explicit length of 8, and 0xFF, which cannot occur in UTF-8
    // although the reply declares that charset.
    const std::string binary("PK\x03\x04\xff\xfe\x00\x80", 8);
    backend.on("GET", "/go-api/export.xlsx", Reply::text(200, binary, "text/csv; charset=utf-8"));
    backend.on("GET", "/go-api/refused.xlsx", Reply::json(400, {{"message", "No rows to export"}}));
    auto client = makeClient();

    // The default reading decodes the text, so the same bytes that bodyText = false accepts are an
    // error here.
    EXPECT_TRUE(apiError(failureOf(client->get(url("/go-api/export.xlsx")))));
    const auto file = runUntilComplete(client->get(url("/go-api/export.xlsx"), {.bodyText = false}));
    EXPECT_EQ(std::string(file.bodyBytes.begin(), file.bodyBytes.end()), binary);
    EXPECT_TRUE(file.body.empty());

    const auto refused = apiError(failureOf(client->get(url("/go-api/refused.xlsx"), {.bodyText = false})));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "No rows to export");
}

TEST_F(HttpClientWrapperTest, TimeOutBecomesNetworkErrorAndIsNotRepeatedForPost) {
    backend.on("POST", "/go-api/slow", Reply::never());
    backend.on("GET", "/go-api/slow", Reply::never());
    auto client = makeClient();

    auto post = client->post(url("/go-api/slow"));
    ASSERT_TRUE(backend.waitForRequests(1));
    // 30 s is the time limit when the call sets none; the GET below sets 5 s instead.
    advanceWhenDue(30s);
    auto postFailure = as<NetworkError>(failureOf(post));
    ASSERT_NE(postFailure, nullptr);
    EXPECT_EQ(postFailure->code(), "TIMEOUT");
    EXPECT_FALSE(clock->nextDue());

    RetryConfig once;
    // A timeout is normally repeated for a GET, so one attempt is set to get the failure after a
    // single wait.
    once.maxAttempts = 1;
    auto get = client->get(url("/go-api/slow"), {.retryConfig = once, .timeout = 5s});
    ASSERT_TRUE(backend.waitForRequests(2));
    advanceWhenDue(5s);
    auto getFailure = as<NetworkError>(failureOf(get));
    ASSERT_NE(getFailure, nullptr);
    EXPECT_EQ(getFailure->code(), "TIMEOUT");
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(HttpClientWrapperTest, TransportFailuresAndUndecodableBodies) {
    // A lone 0xFF byte is not valid UTF-8, so the reply arrives but its text cannot be decoded.
    // That is reported as bad data, not as a network failure.
    backend.on("GET", "/go-api/latin", Reply::text(200, "\xFF", "application/json"));
    auto client = makeClient();
    RetryConfig once;
    once.maxAttempts = 1;

    auto badBody = client->get(url("/go-api/latin"), {.retryConfig = once});
    auto invalid = as<ValidationError>(failureOf(badBody));
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->message(), "Invalid data format");

    // Nothing listens on a port that a closed backend held.
    std::string closedUrl;
    {
        FakeBackend gone;
        // The address is copied while the backend still runs; the end of the block closes it and
        // frees the port.
        closedUrl = gone.baseUrl() + "/go-api/x";
    }
    auto refused = client->get(closedUrl, {.retryConfig = once});
    auto network = as<NetworkError>(failureOf(refused));
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->code(), "NETWORK_ERROR");
}

TEST_F(HttpClientWrapperTest, MissingTokenFailsBeforeSending) {
    provided = std::nullopt;
    auto client = makeClient();
    auto future = client->get(url("/go-api/me"));
    auto error = apiError(failureOf(future));
    ASSERT_NE(error, nullptr);
    const ApiError& raised = *error;
    EXPECT_EQ(typeid(raised), typeid(ApiError));
    EXPECT_EQ(error->message(), "No authentication token available");
    EXPECT_EQ(error->code(), "NO_TOKEN");
    // The provider is not asked a second time, since this error is not retried.
    EXPECT_EQ(providerCalls, 1);

    // A failing provider ends the call with its text, unrepeated.
    auto failing = std::make_shared<HttpClientWrapper>(
        [this] {
            ++providerCalls;
            // The provider fails through its future, and the text comes back in an ApiError
            // without a code, as foreign exceptions do in the retry runner.
            return engine::makeErrorFuture<std::optional<std::string>>(std::runtime_error("keyring locked"));
        },
        refresher);
    auto failure = apiError(failureOf(failing->get(url("/go-api/me"))));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->message(), "keyring locked");
    EXPECT_FALSE(failure->code());
    EXPECT_EQ(providerCalls, 2);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpClientWrapperTest, ExpiringTokenIsFetchedAgainFromTheProvider) {
    backend.on("GET", "/go-api/me", Reply::empty(200));
    // Expires in five minutes: inside the ten-minute margin.
    Json payload{{"exp", 1767225600 + 300}};
    auto client = HttpClientFactory::createRefreshableClient(
        false,
        [this] {
            // Hands out the long-lived token, so the header checked below shows that the one given
            // at creation was dropped before the first request.
            ++providerCalls;
            return engine::makeReadyFuture(std::optional<std::string>(token));
        },
        testing_support::base64Url("{}") + "." + testing_support::base64Url(payload.dump()) + ".x");
    runUntilComplete(client->get(url("/go-api/me")));
    EXPECT_EQ(providerCalls, 1);
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer " + token);
}

TEST_F(HttpClientWrapperTest, TokenAndCookiesStayWithTheRestOrigin) {
    // A second server on its own port, which is enough to make it a different origin.
    FakeBackend other;
    backend.on("GET", "/go-api/ping",
               Reply::empty(200).withHeader("Set-Cookie", "AWSALB=abc").withHeader("Set-Cookie", "AWSALBCORS=def"));
    other.on("GET", "/file", Reply::text(200, "x").withHeader("Set-Cookie", "AWSALB=evil"));
    other.on("POST", "/hook", Reply::text(401, "no"));
    auto client = makeClient();
    runUntilComplete(client->get(url("/go-api/ping")));
    provided = std::nullopt;  // a foreign request needs no token

    auto reply = runUntilComplete(client->get(other.baseUrl() + "/file"));
    EXPECT_EQ(reply.body, "x");
    // A foreign 401 is replayed by the usual rule, but it is no reason to refresh our token.
    auto rejected = client->post(other.baseUrl() + "/hook");
    // The waits of 1 s and 2 s make three POST attempts, and with the GET that gives the four
    // requests expected below.
    advanceWhenDue(1s);
    advanceWhenDue(2s);
    EXPECT_NE(as<AuthenticationError>(failureOf(rejected)), nullptr);
    EXPECT_EQ(refresherCalls, 0);

    ASSERT_EQ(other.requests().size(), 4u);
    for (const auto& request : other.requests()) {
        EXPECT_FALSE(request.header("Authorization"));
        EXPECT_FALSE(request.header("Cookie"));
    }
    // The foreign AWSALB must not replace ours, though it has the same name.
    EXPECT_EQ(client->stickyCookies().entries()[0].second, "abc");
}

TEST_F(HttpClientWrapperTest, HostileIdStaysOneSegment) {
    backend.on("GET", "/go-api/users/:id", [](const LoggedRequest&) { return Reply::empty(200); });
    auto client = makeClient();
    // ("../admin" is covered by the address test: this loopback server refuses it outright.)
    const std::vector<std::string> ids = {"a/b", "...", "x?y#z", "ü %2F", "a b+c"};
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        runUntilComplete(client->get(apiUrl({"users", id}, {{"q", "a&b=c"}})));
    }
    ASSERT_EQ(backend.requests().size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(backend.requests()[i].params.at("id"), ids[i]);
        EXPECT_EQ(backend.requests()[i].queryValue("q"), "a&b=c");
    }
    // The path is seen here before decoding, where the slash of "a/b" is still %2F.
    EXPECT_EQ(backend.requests()[0].path, "/go-api/users/a%2Fb");
}

TEST_F(HttpClientWrapperTest, DisposeClosesTheClientAndTheNextRequestOpensANewOne) {
    backend.on("GET", "/go-api/ping", Reply::empty(200).withHeader("Set-Cookie", "AWSALB=abc"));
    auto client = makeClient();
    runUntilComplete(client->get(url("/go-api/ping")));
    client->dispose();
    client->dispose();
    EXPECT_EQ(runUntilComplete(client->get(url("/go-api/ping"))).statusCode, 200);
    // Token and cookies survive.
    EXPECT_EQ(backend.requests()[1].header("Cookie"), "AWSALB=abc");
    // Unlike retire(), dispose() keeps the token, so the provider is not asked again.
    EXPECT_EQ(providerCalls, 1);
}

TEST_F(HttpClientWrapperTest, RetiredWrapperForgetsEverythingAndSendsNothingAgain) {
    backend.on("GET", "/go-api/ping", Reply::empty(200).withHeader("Set-Cookie", "AWSALB=abc"));
    backend.on("GET", "/go-api/slow", Reply::never());
    auto client = makeClient();
    runUntilComplete(client->get(url("/go-api/ping")));
    auto inFlight = client->get(url("/go-api/slow"));
    // The slow request must have reached the server first, so that it is really in flight when the
    // wrapper is retired.
    ASSERT_TRUE(backend.waitForRequests(2));

    client->retire();
    EXPECT_TRUE(client->retired());
    EXPECT_FALSE(client->currentToken());
    EXPECT_TRUE(client->stickyCookies().empty());
    // A token that arrives late, such as from a refresh still running, must not bring the retired
    // wrapper back to life.
    client->setToken(token);
    EXPECT_FALSE(client->currentToken());
    EXPECT_TRUE(failedWith<AuthRequiredException>(failureOf(inFlight)));
    for (auto call : {client->get(url("/go-api/ping")), client->post(url("/go-api/ping")),
                      client->del(url("/go-api/ping")),
                      client->multipartPost(url("/go-api/ping"), {}, nullptr)}) {
        auto failure = failureOf(call);
        ASSERT_TRUE(failedWith<AuthRequiredException>(failure));
        try {
            std::rethrow_exception(failure);
        } catch (const AuthRequiredException& e) {
            EXPECT_EQ(e.message(), "Authenticated principal changed");
        }
    }
    // Just the ping and the slow request from before; the refused calls never reached the server,
    // nor did they ask for a token.
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(providerCalls, 1);
}

TEST_F(HttpClientWrapperTest, MultipartPostSendsFieldsAndFreshFilesPerAttempt) {
    int calls = 0;
    backend.on("POST", "/go-api/upload", [&](const LoggedRequest&) {
        // A 401 makes even a POST go out again after one second, while the 503 in the test of the
        // verbs ended it at once.
        return ++calls == 1 ? Reply::empty(401) : Reply::json(201, {{"id", "f1"}});
    });
    auto client = makeClient();
    int builds = 0;
    // A function is passed instead of the files, and it runs once per attempt. It captures builds
    // by reference, so builds has to outlive the future.
    auto future = client->multipartPost(url("/go-api/upload"), {{"folder", "plans"}}, [&] {
        ++builds;
        return engine::makeReadyFuture(std::vector<MultipartFile>{
            {"file", "plan.pdf", "application/pdf", Bytes{'%', 'P', 'D', 'F'}}});
    });
    advanceWhenDue(1s);
    auto reply = runUntilComplete(future);
    EXPECT_EQ(reply.json()["id"], "f1");
    EXPECT_EQ(builds, 2);
    const auto& last = backend.requests()[1];
    EXPECT_EQ(last.header("Authorization"), "Bearer " + refreshedToken);
    EXPECT_TRUE(last.header("Content-Type")->starts_with("multipart/form-data; boundary="));
    ASSERT_NE(last.part("folder"), nullptr);
    EXPECT_EQ(last.part("folder")->bytes, "plans");
    ASSERT_NE(last.part("file"), nullptr);
    EXPECT_EQ(last.part("file")->filename, "plan.pdf");
    EXPECT_EQ(last.part("file")->contentType, "application/pdf");
    EXPECT_EQ(last.part("file")->bytes, "%PDF");
}

TEST_F(HttpClientWrapperTest, AbortablePostReturnsAnyStatusAndStopsOnTheTrigger) {
    backend.on("POST", "/go-api/chat", Reply::json(409, {{"error", "busy"}}));
    backend.on("POST", "/go-api/slow", Reply::never());
    auto client = makeClient();

    auto reply = runUntilComplete(client->postAbortable(url("/go-api/chat"), engine::AbortSignal(), "{\"q\":1}"));
    // A 409 comes back as an ordinary reply and not as an error; a caller who wants an ApiError
    // gets it from errorForStatus().
    EXPECT_EQ(reply.statusCode, 409);
    EXPECT_EQ(HttpClientWrapper::errorForStatus(reply.statusCode, reply.body)->message(), "busy");
    EXPECT_EQ(backend.requests()[0].body, "{\"q\":1}");

    engine::AbortController abort;
    auto bySignal = client->postAbortable(url("/go-api/slow"), abort.signal(), "{}");
    // Waiting for the request to arrive makes the abort hit a running call rather than one not yet
    // sent.
    ASSERT_TRUE(backend.waitForRequests(2));
    abort.abort();
    EXPECT_TRUE(failedWith<engine::AbortedError>(failureOf(bySignal)));

    engine::Completer<void> stop;
    auto byFuture = client->postAbortable(url("/go-api/slow"), stop.future(), "{}");
    ASSERT_TRUE(backend.waitForRequests(3));
    stop.complete();
    EXPECT_TRUE(failedWith<engine::AbortedError>(failureOf(byFuture)));
}

// Diagnostics and log records never carry the token, the cookies or secrets in URLs.
TEST_F(HttpClientWrapperTest, NoSecretReachesALogOrDiagnostics) {
    // Replaces the process-wide logger, so the old one is kept and put back at the end.
    auto previous = AppLoggingService::replaceInstanceForTesting(std::make_shared<AppLoggingService>());
    AppLoggingService::instance().initialize("test");
    std::vector<std::string> lines;
    // GLib takes a plain C function, which a lambda can be only without captures, so lines travels
    // as the user data pointer. It has to stay alive until the handler is removed.
    guint handler = g_log_set_handler(
        "Quillory-HTTP", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
            static_cast<std::vector<std::string>*>(data)->push_back(message);
        },
        &lines);

    int calls = 0;
    backend.on("GET", "/go-api/files", [&](const LoggedRequest&) {
        return ++calls == 1 ? Reply::empty(401) : Reply::empty(200).withHeader("Set-Cookie", "AWSALB=cookie-secret");
    });
    refresher = [this] {
        ++refresherCalls;
        // The error text contains the token, so logging it unchanged would expose the token and
        // the search below would find it.
        return engine::makeErrorFuture<std::optional<std::string>>(
            std::runtime_error("identity service unavailable for " + token));
    };
    auto client = makeClient(true);
    auto future = client->get(url("/go-api/files?signedToken=query-secret&page=2"));
    advanceWhenDue(1s);
    runUntilComplete(future);
    runUntilComplete(client->get(url("/go-api/files")));

    // The refresh failed: a warning, and the replay went out with the old token.
    EXPECT_EQ(backend.requests()[1].header("Authorization"), "Bearer " + token);
    std::string records;
    for (const auto& record : AppLoggingService::instance().bufferedRecords()) records += record.dump() + "\n";
    EXPECT_NE(records.find("Failed to refresh token"), std::string::npos) << records;

    // One line for each of the three requests: the refused GET, its replay and the second GET.
    ASSERT_EQ(lines.size(), 3u);
    // Only the secret's value is masked; the page number beside it stays readable.
    EXPECT_NE(lines[0].find("signedToken=REDACTED&page=2"), std::string::npos) << lines[0];
    for (const auto& text : {records, lines[0] + lines[1] + lines[2]}) {
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_EQ(text.find("cookie-secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("query-secret"), std::string::npos) << text;
    }

    // The handler writes to the local lines, so it must be gone before the test returns.
    g_log_remove_handler("Quillory-HTTP", handler);
    AppLoggingService::replaceInstanceForTesting(previous);
}

}  // namespace

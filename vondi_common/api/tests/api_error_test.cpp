/*
 * Checks how a failed call becomes an error object and when the call is tried again. A status and
 * body, or a thrown exception, becomes an ApiError or one of its subclasses, with a message, an
 * optional code and the original cause. Class and code then decide whether ApiRetry repeats the
 * operation, and nextDelay sets the pause. The mappings are tables of cases, while the retry
 * runner works on a virtual clock with scripted operations that log their start times in the
 * fixture.
 */
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/retry.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace vondi;
using namespace std::chrono_literals;

namespace {

struct StatusCase {
    int status;
    std::string body;
    std::string type;  // empty: success
    std::string message;
    std::string code;
};

TEST(ErrorForStatus, MapsStatusAndBodyToTheFamily) {
    // The rows show which text wins. A 401 keeps its fixed message although the body says
    // "expired". A 500 takes the message from a JSON body, but a 502 with plain text keeps the
    // general wording, while a 400, 422 or 429 shows plain text trimmed. A code in a 422 body
    // replaces HTTP_422, and a null code counts as none.
    const std::vector<StatusCase> cases = {
        {200, "", "", "", ""},
        {299, "{\"error\":\"ignored\"}", "", "", ""},
        {401, "{\"error\":\"expired\"}", "AuthenticationError", "Authentication failed. Please login again.",
         "TOKEN_EXPIRED"},
        {403, "", "AuthorizationError", "Access denied", "FORBIDDEN"},
        {403, "{\"message\":\"Not your project\"}", "AuthorizationError", "Not your project", "FORBIDDEN"},
        {400, "  missing name \n", "ValidationError", "missing name", "VALIDATION_ERROR"},
        {422, "{\"code\":\"DUPLICATE_NAME\",\"message\":\"Name in use\"}", "ApiError", "Name in use", "DUPLICATE_NAME"},
        {422, " <html><body>Oops</body></html>\n", "ApiError", "<html><body>Oops</body></html>", "HTTP_422"},
        {422, "{\"code\":42,\"error\":\"Bad\"}", "ApiError", "Bad", "42"},
        {422, "{\"code\":null}", "ApiError", "Unprocessable request", "HTTP_422"},
        {502, "Bad gateway from the proxy", "ServerError", "Server error occurred. Please try again later.",
         "SERVER_ERROR"},
        {500, "{\"error\":\"database down\"}", "ServerError", "database down", "SERVER_ERROR"},
        {404, "", "ApiError", "HTTP error 404", "HTTP_404"},
        {409, "{\"detail\":\"Already archived\"}", "ApiError", "Already archived", "HTTP_409"},
        {429, "slow down", "ApiError", "slow down", "HTTP_429"},
        {302, "", "ApiError", "HTTP error 302", "HTTP_302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        auto error = HttpClientWrapper::errorForStatus(c.status, c.body);
        // Success yields a null pointer, so the row must end here before the error is dereferenced
        // below.
        if (c.type.empty()) {
            EXPECT_EQ(error, nullptr);
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorTypeName(), c.type);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(error->code(), c.code);
        // The cause keeps the body untouched: the 400 row reports "missing name" as its message
        // but still holds the blanks and line break around it here.
        EXPECT_EQ(error->causeText(), c.body);
    }
    auto server = HttpClientWrapper::errorForStatus(503, "");
    ASSERT_TRUE(dynamic_cast<ServerError*>(server.get()));
    EXPECT_EQ(static_cast<ServerError&>(*server).statusCode(), 503);
}

TEST(ErrorMessageFromBody, ExtractsTheFirstUsefulMessage) {
    struct Case {
        std::string body;
        // Whether a body that is not JSON may itself serve as the message: "not json at all" comes
        // back as it is with true and gives way to the fallback with false.
        bool plainText;
        std::string expected;
    };
    // The search skips blank strings and goes into arrays and objects. Details are appended after
    // a colon, as in "Bad: x", but not when they repeat the message, and alone they give only the
    // fallback. A bare number or null is no message either.
    const std::vector<Case> cases = {
        {"{\"error\":{\"message\":\"Bad\"},\"details\":\"x\"}", true, "Bad: x"},
        {"[\"\",\"second\"]", true, "second"},
        {" \n\t ", true, "fallback"},
        {"not json at all", true, "not json at all"},
        {"not json at all", false, "fallback"},
        {"{\"error\":\"same\",\"details\":\"same\"}", true, "same"},
        {"{\"error\":\"  \",\"message\":\" used \"}", true, "used"},
        {"{\"detail\":[{}, {\"error_description\":\"deep\"}]}", true, "deep"},
        {"{\"other\":\"x\",\"details\":\"only details\"}", true, "fallback"},
        {"{\"message\":\"m\",\"details\":{\"error\":\"why\"}}", true, "m: why"},
        {"\"  quoted  \"", true, "quoted"},
        {"42", true, "fallback"},
        {"null", true, "fallback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(errorMessageFromBody(c.body, "fallback", c.plainText), c.expected);
    }
}

// A hostile or broken server must not be able to crash the client with nesting.
TEST(ErrorMessageFromBody, DeeplyNestedBodiesAreReadWithoutExhaustingTheStack) {
    // Valid JSON with 200,000 arrays around one string, so depth alone sets it apart. The result
    // must be the fallback, neither the buried string nor the raw brackets.
    const std::string deep = std::string(200000, '[') + "\"inner\"" + std::string(200000, ']');
    EXPECT_EQ(errorMessageFromBody(deep, "fallback"), "fallback");
    EXPECT_EQ(HttpClientWrapper::errorForStatus(403, deep)->message(), "Access denied");
    auto unprocessable = HttpClientWrapper::errorForStatus(422, "{\"message\":\"m\",\"code\":" + deep + "}");
    EXPECT_EQ(unprocessable->message(), "m");
    // Ordinary nesting is read as it is.
    EXPECT_EQ(errorMessageFromBody("[[[{\"error\":[{\"message\":\"deep enough\"}]}]]]", "fallback"), "deep enough");
}

template <typename E>
std::exception_ptr thrown(E error) {
    // The parameter has the type written at the call, so the stored exception keeps exactly that
    // class. Through a base class reference it would be cut down to the base.
    return std::make_exception_ptr(std::move(error));
}

TEST(ApiErrorHandler, ConvertsThrownValuesInOrder) {
    std::exception_ptr parseFailure;
    try {
        // Unfinished JSON makes the parser throw, so the table gets the exception the library
        // really raises rather than one built by hand.
        [[maybe_unused]] auto parsed = Json::parse("{");
    } catch (...) {
        parseFailure = std::current_exception();
    }
    struct Case {
        std::exception_ptr error;
        std::string type;
        std::string message;
        std::optional<std::string> code;
    };
    // A transport failure splits by kind: socket gives NETWORK_ERROR and client gives
    // REQUEST_FAILED, a code the default retry predicate refuses. An ApiError passes through with
    // class, message and code unchanged.
    const std::vector<Case> cases = {
        {thrown(HttpTransportError(HttpTransportError::Kind::socket, "Connection refused")), "NetworkError",
         "Unable to connect to server. Please check your internet connection.", "NETWORK_ERROR"},
        {thrown(HttpTransportError(HttpTransportError::Kind::client, "Unexpected reply")), "NetworkError",
         "Could not reach the server. Check your connection and try again.", "REQUEST_FAILED"},
        {thrown(engine::TimeoutError()), "NetworkError", "Request timed out. Please try again.", "TIMEOUT"},
        {thrown(FormatException("bad date")), "ValidationError", "Invalid data format", "VALIDATION_ERROR"},
        {parseFailure, "ValidationError", "Invalid data format", "VALIDATION_ERROR"},
        {thrown(std::runtime_error("boom")), "ApiError", "boom", std::nullopt},
        {thrown(AuthorizationError("Nope", "FORBIDDEN")), "AuthorizationError", "Nope", "FORBIDDEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto converted = ApiErrorHandler::handleException(c.error);
        EXPECT_EQ(converted->errorTypeName(), c.type);
        EXPECT_EQ(converted->message(), c.message);
        EXPECT_EQ(converted->code(), c.code);
    }
    // The converted error keeps what it was made from.
    auto converted = ApiErrorHandler::handleException(cases[2].error);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(converted->cause()));
    // Non-null exception_ptr values compare equal only when they refer to the same exception
    // object, so this proves the timeout itself was kept and not a copy.
    EXPECT_EQ(std::get<std::exception_ptr>(converted->cause()), cases[2].error);
}

TEST(ApiError, TextFormsAndRethrowKeepTheClass) {
    AuthorizationError denied("Access denied", "FORBIDDEN");
    EXPECT_EQ(denied.toString(), "AuthorizationError: Access denied (code: FORBIDDEN)");
    EXPECT_STREQ(denied.what(), "AuthorizationError: Access denied (code: FORBIDDEN)");
    EXPECT_EQ(ApiError("plain").toString(), "ApiError: plain");
    EXPECT_EQ(AuthRequiredException("Sign in first").toString(), "AuthRequiredException: Sign in first");
    EXPECT_EQ(ApiException("Chat failed", 502).toString(), "ApiException: Chat failed (status: 502)");

    // Held through the base type, where a plain throw of *held would lose the class. Both raise()
    // and toExceptionPtr() must bring back a ServerError.
    std::shared_ptr<ApiError> held = std::make_shared<ServerError>("down", 503);
    EXPECT_THROW(held->raise(), ServerError);
    EXPECT_THROW(std::rethrow_exception(held->toExceptionPtr()), ServerError);
}

TEST(RetryPredicates, DefaultAndRejectedTokenOnly) {
    struct Case {
        std::shared_ptr<ApiError> error;
        bool byDefault;
        // The narrower rule, which accepts just an AuthenticationError whose code is TOKEN_EXPIRED
        // and leaves out server and network failures.
        bool rejectedTokenOnly;
    };
    // Class and code count together. A NetworkError repeats for NETWORK_ERROR or TIMEOUT but not
    // for REQUEST_FAILED, and TOKEN_EXPIRED on a plain ApiError does nothing.
    const std::vector<Case> cases = {
        {std::make_shared<NetworkError>("x", "NETWORK_ERROR"), true, false},
        {std::make_shared<NetworkError>("x", "TIMEOUT"), true, false},
        {std::make_shared<NetworkError>("x", "REQUEST_FAILED"), false, false},
        {std::make_shared<ServerError>("x", 500), true, false},
        {std::make_shared<AuthenticationError>("x", "TOKEN_EXPIRED"), true, true},
        {std::make_shared<AuthenticationError>("x", "OTHER"), false, false},
        {std::make_shared<AuthorizationError>("x", "FORBIDDEN"), false, false},
        {std::make_shared<ValidationError>("x", "VALIDATION_ERROR"), false, false},
        {std::make_shared<ApiError>("x", "HTTP_404"), false, false},
        {std::make_shared<ApiError>("x", "TOKEN_EXPIRED"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error->toString());
        EXPECT_EQ(ApiRetry::defaultShouldRetry(*c.error), c.byDefault);
        EXPECT_EQ(RetryConfig::retryRejectedTokenOnly(*c.error), c.rejectedTokenOnly);
    }
}

TEST(RetryBackoff, TruncatesMultipliesRoundsAndCaps) {
    RetryConfig doubling;
    EXPECT_EQ(ApiRetry::nextDelay(1s, doubling), 2s);
    EXPECT_EQ(ApiRetry::nextDelay(8s, doubling), 16s);
    // Twice 20 s is 40 s, which the default upper limit cuts to 30 s.
    EXPECT_EQ(ApiRetry::nextDelay(20s, doubling), 30s);
    EXPECT_EQ(ApiRetry::nextDelay(0s, doubling), 0s);
    // Whole milliseconds first: 1.999 ms counts as 1 ms.
    EXPECT_EQ(ApiRetry::nextDelay(std::chrono::microseconds(1999), doubling), 2ms);
    RetryConfig halfAgain;
    halfAgain.backoffMultiplier = 1.5;
    EXPECT_EQ(ApiRetry::nextDelay(333ms, halfAgain), 500ms);  // 499.5 rounds up
}

// The retry runner on the virtual clock, with operations scripted in memory.
class RetryRunnerTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    // Start time of every attempt. Its size also numbers the attempts, so a second run in the same
    // test goes on counting from the first.
    std::vector<engine::Duration> attemptTimes;
    std::vector<int> callbackCounts;

    // Builds an operation that fails with what failure returns for the attempt, counted from 1.
    // With succeedOnAttempt at its default of 0 no attempt matches and it never succeeds; with 2
    // the second attempt yields the value 2.
    std::function<engine::Future<int>()> failingWith(std::function<std::exception_ptr(int attempt)> failure,
                                                     int succeedOnAttempt = 0) {
        return [this, failure, succeedOnAttempt]() -> engine::Future<int> {
            attemptTimes.push_back(clock->monotonicNow());
            int attempt = static_cast<int>(attemptTimes.size());
            if (attempt == succeedOnAttempt) return engine::makeReadyFuture(attempt);
            engine::Completer<int> completer;
            completer.completeError(failure(attempt));
            return completer.future();
        };
    }

    ApiRetry::RetryCallback recordingCallback() {
        return [this](const ApiError&, int count) {
            callbackCounts.push_back(count);
            return engine::makeReadyFuture();
        };
    }

    template <typename T>
    void drive(const engine::Future<T>& future) {
        // Runs what is ready now, then jumps from timer to timer. When no timer is left the loop
        // ends, so a future that can never finish fails the check below instead of hanging the
        // test.
        engine::runLoopUntilIdle();
        while (!future.isDone() && clock->advanceToNextTimer()) {
        }
        ASSERT_TRUE(future.isDone());
    }
};

TEST_F(RetryRunnerTest, RepeatsRetryableFailuresWithGrowingWaits) {
    auto future = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(ServerError("down", 503)); }), RetryConfig{}, recordingCallback());
    drive(future);
    EXPECT_THROW(future.value(), ServerError);
    // Waits of 1 s and 2 s put the attempts at 0, 1 and 3 s. The third failure is the last, so the
    // callback hears only of the first two.
    EXPECT_EQ(attemptTimes, (std::vector<engine::Duration>{0s, 1s, 3s}));
    EXPECT_EQ(callbackCounts, (std::vector<int>{1, 2}));
}

TEST_F(RetryRunnerTest, SucceedsOnALaterAttempt) {
    auto future = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(engine::TimeoutError()); }, 2), RetryConfig{}, recordingCallback());
    drive(future);
    // The timeout is converted to a NetworkError with code TIMEOUT before the predicate sees it,
    // which is why this foreign exception is repeated.
    EXPECT_EQ(future.value(), 2);
    EXPECT_EQ(attemptTimes, (std::vector<engine::Duration>{0s, 1s}));
}

TEST_F(RetryRunnerTest, ZeroFirstDelayKeepsEveryWaitAtZero) {
    RetryConfig config;
    config.maxAttempts = 4;
    // Zero doubled is still zero, so the attempt limit is what ends this run, after four tries at
    // the same instant.
    config.initialDelay = 0s;
    auto future = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(NetworkError("x", "NETWORK_ERROR")); }), config, recordingCallback());
    drive(future);
    EXPECT_THROW(future.value(), NetworkError);
    EXPECT_EQ(attemptTimes, (std::vector<engine::Duration>{0s, 0s, 0s, 0s}));
}

TEST_F(RetryRunnerTest, DeclinedOrForeignFailureEndsAfterOneAttempt) {
    RetryConfig never;
    // A ServerError is repeated by default, so the single attempt here is due to this predicate
    // alone.
    never.shouldRetry = [](const ApiError&) { return false; };
    auto declined = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(ServerError("down", 500)); }), never, recordingCallback());
    drive(declined);
    EXPECT_THROW(declined.value(), ServerError);

    // A foreign error becomes a plain ApiError with its text, which the default predicate does not repeat.
    auto foreign = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(std::runtime_error("disk full")); }), RetryConfig{}, recordingCallback());
    drive(foreign);
    try {
        foreign.value();
        FAIL() << "expected an ApiError";
    } catch (const ApiError& e) {
        EXPECT_EQ(typeid(e), typeid(ApiError));
        EXPECT_EQ(e.message(), "disk full");
        EXPECT_FALSE(e.code());
    }
    // One attempt from each of the two runs, as both write to the same fixture.
    EXPECT_EQ(attemptTimes.size(), 2u);
    EXPECT_TRUE(callbackCounts.empty());
}

TEST_F(RetryRunnerTest, NoAttemptsAndFailingCallback) {
    RetryConfig none;
    // With no attempts allowed the operation is never called, so there is no failure to pass on
    // and the runner makes an error of its own.
    none.maxAttempts = 0;
    auto exhausted = ApiRetry::withRetry<int>(failingWith([](int) { return thrown(ServerError("x", 500)); }), none);
    drive(exhausted);
    try {
        exhausted.value();
        FAIL() << "expected an ApiError";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.message(), "Max retry attempts exceeded");
        EXPECT_FALSE(e.code());
    }
    EXPECT_TRUE(attemptTimes.empty());

    // The callback's own failure ends the run as it is, unconverted.
    auto broken = ApiRetry::withRetry<int>(
        failingWith([](int) { return thrown(ServerError("x", 500)); }), RetryConfig{},
        [](const ApiError&, int) -> engine::Future<void> { throw std::logic_error("callback broke"); });
    drive(broken);
    EXPECT_THROW(broken.value(), std::logic_error);
    // The callback runs between a failure and the next attempt; its exception therefore stops the
    // second attempt.
    EXPECT_EQ(attemptTimes.size(), 1u);
}

}  // namespace

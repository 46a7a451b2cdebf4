#pragma once

// What every client's request table needs: a loopback backend, one HTTP
// client with a known token, the label each call handed to the HTTP layer,
// and a runner that checks one row per operation.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/fake_backend.h"
#include "testing/http_operations.h"
#include "vondi_common/api/http_client_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory::api_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::HttpClientWrapper;
using Http = std::shared_ptr<HttpClientWrapper>;

// An id holding "/", "?", "#", "%", a blank and a non-ASCII letter, and the
// one path segment it must become.
inline constexpr const char* kNastyId = "a/b?c#d%e f\u00fc";
inline constexpr const char* kNastySegment = "a%2Fb%3Fc%23d%25e%20f%C3%BC";
// The same with a distinguishing prefix, for calls with two ids.
std::string nastyId(const std::string& prefix);
std::string nastySegment(const std::string& prefix);

inline constexpr const char* kToken = "table-token";

// One operation as the backend must see it.
struct ApiCallRow {
    std::string operation;  // names the row in failure messages
    std::string method;
    std::string path;  // exactly as sent, still percent-encoded
    std::vector<std::pair<std::string, std::string>> query{};  // the exact set, decoded
    std::optional<std::string> body{};                        // exact text; none: no body at all
    std::string label{};                                      // what the HTTP layer received
    Reply reply = Reply::json(200, vondi::Json::object());
    // Makes the call; it may check its result.
    std::function<engine::Future<void>(const Http&)> call{};
    // The same call with an empty id, which must fail before anything is sent.
    std::function<engine::Future<void>(const Http&)> callWithEmptyId{};
};

// How a decoder treated a reply.
enum class Outcome { ok, typeError, formatError };
Outcome outcomeOf(const std::function<void()>& run);
// A 200 reply with this body, for decoders that take the reply alone.
vondi::HttpResponse replyWith(std::string body);

template <typename T>
engine::Future<void> ignoreValue(engine::Future<T> future) {
    co_await future;
}

class ApiTableTest : public ::testing::Test {
protected:
    ApiTableTest();
    ~ApiTableTest() override;
    void SetUp() override;
    void TearDown() override;

    // Runs each row against the backend and checks everything it states.
    void runRows(const std::vector<ApiCallRow>& rows);
    // The labels the HTTP layer logged, in order.
    const std::vector<std::string>& labels() const;
    const LoggedRequest& lastRequest() const;
    // Scripts one reply for every method and path until the next call.
    void answerAll(Reply reply);

    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    Http http;

private:
    std::unique_ptr<testing_support::HttpOperationLog> operations_;
    std::shared_ptr<Reply> next_;
};

}  // namespace quillory::api_testing

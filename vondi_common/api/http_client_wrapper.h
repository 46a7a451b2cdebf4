#pragma once

#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/api/retry.h"
#include "vondi_common/api/sticky_cookies.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vondi {

class HttpStreamingConnection;

// A request body: text goes out unchanged (as UTF-8), JSON is encoded, bytes
// go out raw where the verb allows them (put); elsewhere bytes are
// JSON-encoded as a list of numbers. Shared bytes are bytes the caller keeps
// holding: a put sends them without a copy (a large upload).
using HttpBody = std::variant<std::string, Json, Bytes, SharedBytes>;

// Gives a bearer token, or none when there is none to give.
using TokenSource = std::function<engine::Future<std::optional<std::string>>()>;

struct GetOptions {
    std::optional<std::string> operationName{};
    std::optional<RetryConfig> retryConfig{};
    std::optional<engine::Duration> timeout{};
    // What the diagnostics line shows in place of the URL, for an address
    // that itself carries a secret (a public share token in the path).
    std::optional<std::string> loggedUrl{};
    // A longer reply fails with "The server's reply was too large"; a file
    // downloaded whole takes http_io::maxFileReplyBytes.
    std::size_t maxReplyBytes = http_io::maxRecordReplyBytes;
    // False for a file read from bodyBytes alone: a 200 reply's body text
    // stays empty rather than a megabyte-sized decode on the main loop. Any
    // other status is decoded, for its message.
    bool bodyText = true;
};

struct PostOptions {
    std::optional<HttpBody> body{};
    HeaderList headers{};
    std::optional<std::string> operationName{};
    std::optional<RetryConfig> retryConfig{};
    std::optional<engine::Duration> timeout{};
};

struct PutOptions {
    std::optional<HttpBody> body{};
    HeaderList headers{};
    std::optional<std::string> operationName{};
};

struct PatchOptions {
    std::optional<std::string> operationName{};
    std::optional<RetryConfig> retryConfig{};
};

struct DeleteOptions {
    std::optional<Json> body{};
    std::optional<std::string> operationName{};
    std::optional<RetryConfig> retryConfig{};
};

struct MultipartFile {
    std::string field{};
    std::optional<std::string> filename{};
    std::string contentType = "application/octet-stream";
    Bytes bytes{};
};
// Called afresh for every attempt.
using MultipartFilesBuilder = std::function<engine::Future<std::vector<MultipartFile>>()>;

// Ends an abortable POST early: a signal that fires, or a future that completes (either way).
using AbortTrigger = std::variant<engine::AbortSignal, engine::Future<void>>;

// What openStreamingConnection sends.
struct PreparedRequest {
    std::string method = "GET";
    std::string url{};
    HeaderList headers{};
    Bytes body{};
};

// The one HTTP client through which the program talks to its backend. It adds
// the bearer token, the JSON content type and the load balancer's sticky
// cookies, applies time-outs on engine::Clock, maps every non-2xx reply to the
// ApiError family and repeats attempts by the retry rules, refreshing the
// token after a rejection.
//
// The token and the cookies go only to the origin (scheme, host, port) of
// Config::goRestUrl(); a request elsewhere carries neither and needs no token.
// Cookies are also taken only from that origin's replies.
//
// Create it through std::make_shared (or HttpClientFactory): requests keep
// the wrapper alive until they finish.
class HttpClientWrapper : public std::enable_shared_from_this<HttpClientWrapper> {
public:
    static constexpr engine::Duration defaultTimeout = std::chrono::seconds(30);
    static constexpr engine::Duration multipartTimeout = std::chrono::seconds(300);
    static constexpr int streamingMaxRedirects = 5;

    HttpClientWrapper(TokenSource tokenProvider, TokenSource tokenRefresher, bool enableLogging = false);
    ~HttpClientWrapper();
    HttpClientWrapper(const HttpClientWrapper&) = delete;
    HttpClientWrapper& operator=(const HttpClientWrapper&) = delete;

    engine::Future<HttpResponse> get(std::string url, GetOptions options = {});
    engine::Future<HttpResponse> post(std::string url, PostOptions options = {});
    engine::Future<HttpResponse> put(std::string url, PutOptions options = {});
    // An absent body goes out as the JSON literal null.
    engine::Future<HttpResponse> patch(std::string url, std::optional<HttpBody> body, PatchOptions options = {});
    // The verb named delete.
    engine::Future<HttpResponse> del(std::string url, DeleteOptions options = {});

    // A multipart/form-data POST: fields first, then the files the builder gives.
    engine::Future<HttpResponse> multipartPost(std::string url, std::map<std::string, std::string> fields,
                                               MultipartFilesBuilder files,
                                               std::optional<std::string> operationName = std::nullopt);

    // One JSON POST, returned whatever its status (map it with errorForStatus).
    // Fails with engine::AbortedError when the trigger comes first,
    // engine::TimeoutError when no headers arrive within 30 s.
    engine::Future<HttpResponse> postAbortable(std::string url, AbortTrigger trigger, std::string body);

    // Opens a streamed reply (server-sent events). Fails with engine::TimeoutError
    // "Streaming request timed out after 30s" when no headers arrive in time,
    // and with AuthenticationError "SSE authentication failed" on 401/403.
    engine::Future<std::shared_ptr<HttpStreamingConnection>> openStreamingConnection(PreparedRequest request);

    // The status mapping: none for 2xx.
    static std::shared_ptr<ApiError> errorForStatus(int status, const std::string& body);

    // Closes the platform and stream clients; the next request opens new ones. Cookies
    // and the cached token stay.
    void dispose();
    // For good: closes the client and forgets token, cookies and token
    // sources; every later call fails with AuthRequiredException
    // "Authenticated principal changed" before anything is sent. Holders that
    // kept this wrapper past a change of user can never send as that user.
    void retire();
    bool retired() const { return retired_; }

    // Fetches a new token through the refresher even when the cached one has
    // not expired (a token the server revoked early), and keeps it. Fails
    // with the refresher's failure; without a refresher nothing changes.
    engine::Future<void> refreshToken();

    const std::optional<std::string>& currentToken() const { return token_; }
    // The owner sets the token directly when the signed-in session's changes.
    void setToken(std::optional<std::string> token) {
        if (!retired_) token_ = std::move(token);
    }
    bool enableLogging() const { return enableLogging_; }
    const StickyCookies& stickyCookies() const { return cookies_; }

private:
    struct Attempt {
        std::string method;
        std::string url;
        // Shared by every attempt and the I/O layer, never copied.
        SharedBytes body;
        HeaderList headers;
        engine::Duration timeout = defaultTimeout;
        int maxRedirects = 0;
        std::string operationName;
        std::optional<std::string> loggedUrl{};
        std::size_t maxReplyBytes = http_io::maxRecordReplyBytes;
        bool bodyText = true;
    };

    engine::Future<HttpResponse> run(Attempt attempt, RetryConfig config);
    // The retry layer turns every failure into an ApiError: once retired, the
    // failure is the principal change again.
    engine::Future<HttpResponse> unlessRetired(engine::Future<HttpResponse> running);
    void checkNotRetired() const;
    engine::Future<HttpResponse> sendOnce(Attempt attempt);
    // Sends one request, writes the diagnostics line and stores the reply's
    // cookies; the status is left to the caller.
    engine::Future<HttpResponse> exchange(http_io::Session client, http_io::Request request,
                                          http_io::Options options, std::string operationName,
                                          std::optional<std::string> loggedUrl = std::nullopt,
                                          bool bodyText = true);
    engine::Future<HttpResponse> sendMultipartOnce(std::string url, std::map<std::string, std::string> fields,
                                                   MultipartFilesBuilder files, std::string operationName);
    engine::Future<void> onRetry(const ApiError& error, const std::string& url);
    engine::Future<std::string> validToken();
    engine::Future<HeaderList> buildHeaders(std::string url, bool jsonContentType, HeaderList extra);
    http_io::Session platformClient();
    // Streams have their own connections, so REST calls never queue behind them.
    http_io::Session streamClient();
    bool isRestOrigin(const std::string& url) const;
    void storeCookies(const http_io::Reply& reply);
    void storeCookies(const std::map<std::string, std::string>& headers, const std::string& url);
    void diagnostics(const std::string& operation, const std::string& method, const std::string& url,
                     std::optional<int> status, engine::Duration took) const;

    TokenSource tokenProvider_;
    TokenSource tokenRefresher_;
    bool enableLogging_;
    std::optional<std::string> token_;
    http_io::Session client_;
    http_io::Session streamClient_;
    StickyCookies cookies_;
    bool retired_ = false;
};

class HttpClientFactory {
public:
    // A wrapper whose provider and refresher are both refresher, with the
    // initial token cached.
    static std::shared_ptr<HttpClientWrapper> createRefreshableClient(bool enableLogging, TokenSource refresher,
                                                                      std::optional<std::string> initialToken);
};

}  // namespace vondi

/*
 * Turns a call such as get or post into an HTTP exchange with a bearer token, sticky cookies, a
 * time-out and typed errors. The plain verbs pack their arguments into an Attempt and pass it to
 * run, which repeats sendOnce under the retry rules; sendOnce builds the headers, goes through
 * exchange and raises an error for a status outside 2xx. Multipart uploads follow the same path
 * with their own attempt function, while postAbortable and openStreamingConnection send once,
 * without the retry layer. All of them share the cached token, the cookies and the retired flag.
 * Since retire can run while a coroutine is suspended, the flag is checked again after waiting for
 * a token and before the result is stored.
 */
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/utils/text.h"

#include "engine/async/stream.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/async/worker.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/api/off_loop_decode.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/jwt_utils.h"

#include <glib.h>
#include <libsoup/soup.h>

namespace vondi {

namespace {

// Sets name to value; a header of the same name in any case is replaced.
void putHeader(HeaderList& headers, const std::string& name, const std::string& value) {
    // erase already returns the next element, so the iterator advances only when nothing was
    // removed. Every duplicate goes, and the new value lands at the end of the list.
    for (auto it = headers.begin(); it != headers.end();) {
        if (equalsIgnoringAsciiCase(it->first, name)) {
            it = headers.erase(it);
        } else {
            ++it;
        }
    }
    headers.emplace_back(name, value);
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes jsonBytes(const Json& value) { return textBytes(value.dump()); }

SharedBytes held(Bytes bytes) { return shareBytes(std::move(bytes)); }

// post: text unchanged, anything else JSON-encoded.
SharedBytes encodeJsonOrText(const HttpBody& body) {
    if (auto* text = std::get_if<std::string>(&body)) return held(textBytes(*text));
    if (auto* json = std::get_if<Json>(&body)) return held(jsonBytes(*json));
    // A null shared pointer counts as no bytes and is encoded as an empty list; the two bytes 1
    // and 2 become the text [1,2].
    if (auto* shared = std::get_if<SharedBytes>(&body)) return held(jsonBytes(Json(*shared ? **shared : Bytes())));
    return held(jsonBytes(Json(std::get<Bytes>(body))));
}

// put: bytes also go out raw, handed on rather than copied (an upload may be hundreds of megabytes).
SharedBytes encodeWithRawBytes(HttpBody body) {
    if (auto* bytes = std::get_if<Bytes>(&body)) return held(std::move(*bytes));
    // A null shared pointer becomes an empty body rather than a missing one, so the result is
    // never null.
    if (auto* shared = std::get_if<SharedBytes>(&body)) return *shared ? std::move(*shared) : held(Bytes());
    return encodeJsonOrText(body);
}

std::string pathOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return url;
    // Copied into a string first, because the pointer belongs to the GUri and dies with the unref.
    std::string path = g_uri_get_path(uri);
    g_uri_unref(uri);
    return path;
}

std::string defaultOperationName(const std::string& method, const std::string& url) {
    return method + " " + pathOf(url);
}

std::string errorText(const ApiError& error) { return error.toString(); }

// The predicate applies only when the caller gave no config. A given config is taken whole, with
// its own shouldRetry.
RetryConfig withPredicate(std::optional<RetryConfig> given, std::function<bool(const ApiError&)> predicate) {
    if (given) return *given;
    RetryConfig config;
    config.shouldRetry = std::move(predicate);
    return config;
}

// The stream of a streamed reply and the reader that feeds it. Closing the
// stream when the pipe goes lets listeners see the end.
struct StreamPipe {
    // The pipe owns both controller and reader, so the callbacks installed on them hold it weakly;
    // a strong pointer there would form a cycle and the destructor would never run.
    engine::StreamController<Bytes> controller;
    std::shared_ptr<http_io::BodyReader> reader;
    // Set on the first listen, so the reader is started at most once.
    bool started = false;

    ~StreamPipe() { controller.close(); }
};

}  // namespace

// Only the platform client is opened here; the stream client waits for the first stream.
HttpClientWrapper::HttpClientWrapper(TokenSource tokenProvider, TokenSource tokenRefresher, bool enableLogging)
    : tokenProvider_(std::move(tokenProvider)),
      tokenRefresher_(std::move(tokenRefresher)),
      enableLogging_(enableLogging),
      client_(http_io::createPlatformClient()) {}

HttpClientWrapper::~HttpClientWrapper() = default;

// Returns null for success, else an error object that the caller raises or inspects. The order
// matters only in that the specific codes come before the catch-all at the end.
std::shared_ptr<ApiError> HttpClientWrapper::errorForStatus(int status, const std::string& body) {
    if (status >= 200 && status <= 299) return nullptr;
    const std::string statusText = std::to_string(status);
    if (status == 401) {
        // The message is fixed and a message in the reply is not used, though the raw body still
        // travels with the error.
        return std::make_shared<AuthenticationError>("Authentication failed. Please login again.", "TOKEN_EXPIRED",
                                                     body);
    }
    if (status == 403) {
        return std::make_shared<AuthorizationError>(errorMessageFromBody(body, "Access denied"), "FORBIDDEN", body);
    }
    if (status == 400) {
        return std::make_shared<ValidationError>(errorMessageFromBody(body, "Invalid request"), "VALIDATION_ERROR",
                                                 body);
    }
    if (status == 422) {
        // The server's own code wins when the body is a JSON object that has one: {"code":"DUP"}
        // gives DUP and {"code":7} gives the text 7. A missing or null code, or a body that is no
        // object, leaves HTTP_422.
        std::string code = "HTTP_422";
        Json decoded = parseErrorBody(body);
        if (!decoded.is_discarded() && decoded.is_object()) {
            auto it = decoded.find("code");
            if (it != decoded.end() && !it->is_null()) code = it->is_string() ? it->get<std::string>() : it->dump();
        }
        return std::make_shared<ApiError>(errorMessageFromBody(body, "Unprocessable request"), code, body);
    }
    if (status >= 500) {
        return std::make_shared<ServerError>(
            errorMessageFromBody(body, "Server error occurred. Please try again later.", false), status,
            "SERVER_ERROR", body);
    }
    // Whatever is left, such as 404, which becomes code HTTP_404 with the fallback message "HTTP
    // error 404".
    return std::make_shared<ApiError>(errorMessageFromBody(body, "HTTP error " + statusText), "HTTP_" + statusText,
                                      body);
}

bool HttpClientWrapper::isRestOrigin(const std::string& url) const {
    auto origin = urlOrigin(url);
    // The first test is needed because two empty optionals compare equal: without it, a URL with
    // no origin would match a configured address that has none either, and would be given the
    // token.
    return origin && origin == urlOrigin(Config::goRestUrl());
}

// Reopens the client after a dispose. Callers go through buildHeaders first, so a retired wrapper
// throws before it gets here.
http_io::Session HttpClientWrapper::platformClient() {
    if (!client_) client_ = http_io::createPlatformClient();
    return client_;
}

http_io::Session HttpClientWrapper::streamClient() {
    if (!streamClient_) streamClient_ = http_io::createStreamClient();
    return streamClient_;
}

void HttpClientWrapper::dispose() {
    // Iterates over pointers to the members, so that the reset below empties the members and not
    // copies of them.
    for (http_io::Session* session : {&client_, &streamClient_}) {
        // An empty handle is skipped, which makes a second dispose, or one before any stream was
        // opened, do nothing.
        if (!*session) continue;
        session->abort();
        *session = {};
    }
}

void HttpClientWrapper::retire() {
    // Raised before anything is cleared, and never lowered again in this class. A coroutine that
    // resumes later then fails its check instead of putting a token back.
    retired_ = true;
    dispose();
    token_.reset();
    cookies_ = StickyCookies();
    // Dropping the sources also releases whatever they captured. A call already running one works
    // on its own local copy.
    tokenProvider_ = nullptr;
    tokenRefresher_ = nullptr;
}

// A co_await is a point at which retire may run, so this is called on entry and again after
// waiting, before shared state is written.
void HttpClientWrapper::checkNotRetired() const {
    if (retired_) throw AuthRequiredException("Authenticated principal changed");
}

// Passes a result through unchanged, even if the wrapper was retired in the meantime. Only a
// failure is examined: on a retired wrapper checkNotRetired throws and so replaces it, otherwise
// the original exception is rethrown as it was.
engine::Future<HttpResponse> HttpClientWrapper::unlessRetired(engine::Future<HttpResponse> running) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_return co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    checkNotRetired();
    std::rethrow_exception(failure);
}

// Uses the cached token while it is non-empty and not expired, and asks the provider otherwise.
// Without a provider, a non-empty cached token is returned even when expired. The answer replaces
// the cache even when it is none, which then ends in NO_TOKEN.
engine::Future<std::string> HttpClientWrapper::validToken() {
    auto self = shared_from_this();
    if (!token_ || token_->empty() || JwtUtils::isTokenExpired(*token_)) {
        if (tokenProvider_) {
            TokenSource provider = tokenProvider_;  // a retire meanwhile may drop the member
            auto fetched = co_await provider();
            // Must stand before the assignment: a retire during the wait has emptied the cache,
            // and the late answer would fill it again.
            checkNotRetired();
            token_ = std::move(fetched);
        }
    }
    if (!token_ || token_->empty()) throw ApiError("No authentication token available", "NO_TOKEN");
    co_return *token_;
}

// Unlike onRetry, this lets a refresher's failure reach the caller and leaves the cached token as
// it was. If the refresher answers with none, the cache is emptied and the next request to the
// REST origin asks the provider.
engine::Future<void> HttpClientWrapper::refreshToken() {
    auto self = shared_from_this();
    checkNotRetired();
    if (!tokenRefresher_) co_return;
    TokenSource refresher = tokenRefresher_;  // a retire meanwhile may drop the member
    auto refreshed = co_await refresher();
    checkNotRetired();
    token_ = std::move(refreshed);
}

// Builds the list in order of precedence: token, content type, the caller's extras, cookies.
// Because it runs anew for each attempt, a token or cookie that arrived after the previous attempt
// is picked up. It is also where a request on a retired wrapper fails.
engine::Future<HeaderList> HttpClientWrapper::buildHeaders(std::string url, bool jsonContentType, HeaderList extra) {
    auto self = shared_from_this();
    checkNotRetired();
    bool trusted = isRestOrigin(url);
    HeaderList headers;
    if (trusted) {
        std::string token = co_await validToken();
        headers.emplace_back("Authorization", "Bearer " + token);
    }
    if (jsonContentType) headers.emplace_back("Content-Type", "application/json");
    // Extras replace what was set above, whatever the case of the name: an extra content-type of
    // text/plain removes application/json instead of being sent beside it.
    for (const auto& [name, value] : extra) putHeader(headers, name, value);
    // Read after the wait for the token, so cookies stored by other replies during that wait are
    // included.
    if (trusted) cookies_.addTo(headers);
    co_return headers;
}

void HttpClientWrapper::storeCookies(const std::map<std::string, std::string>& headers, const std::string& url) {
    if (isRestOrigin(url)) cookies_.store(headers);
}

// The origin is judged by the URL the reply reports, not by the one that was requested.
void HttpClientWrapper::storeCookies(const http_io::Reply& reply) { storeCookies(reply.headers, reply.url); }

// Writes one line per exchange, whether it succeeded or not; an absent status is shown as "no
// reply". GLib hides debug messages by default, so the line also needs debug output turned on for
// this log domain.
void HttpClientWrapper::diagnostics(const std::string& operation, const std::string& method, const std::string& url,
                                    std::optional<int> status, engine::Duration took) const {
    if (!enableLogging_) return;
    // Never headers: they hold the token and the cookies.
    g_log("Quillory-HTTP", G_LOG_LEVEL_DEBUG, "[HTTP] %s: %s %s -> %s (%lld ms)", operation.c_str(), method.c_str(),
          redactUrl(url).c_str(), status ? std::to_string(*status).c_str() : "no reply",
          static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Called by the retry layer with the failure that is about to be retried. It fetches a new token
// only if that failure passes retryRejectedTokenOnly and the URL belongs to the REST origin. A
// failed refresh is logged and swallowed, so the retry goes ahead with the token still cached.
engine::Future<void> HttpClientWrapper::onRetry(const ApiError& error, const std::string& url) {
    auto self = shared_from_this();
    if (!RetryConfig::retryRejectedTokenOnly(error) || !isRestOrigin(url)) co_return;
    std::string failure;
    try {
        if (tokenRefresher_) {
            TokenSource refresher = tokenRefresher_;
            auto refreshed = co_await refresher();
            // Tests the flag instead of throwing, as the handlers below would turn the exception
            // into a mere warning. On a retired wrapper the next attempt fails in buildHeaders.
            if (!retired_) token_ = std::move(refreshed);
        }
    } catch (const ApiError& e) {
        failure = errorText(e);
    } catch (...) {
        failure = engine::describeException(std::current_exception());
    }
    if (!failure.empty()) logWarning("❌ Failed to refresh token: " + failure);
}

// One attempt from headers to status check. The retry layer only sees exceptions, so a reply
// outside 2xx has to be raised here to be considered for a retry.
engine::Future<HttpResponse> HttpClientWrapper::sendOnce(Attempt attempt) {
    auto self = shared_from_this();
    auto building = buildHeaders(attempt.url, true, attempt.headers);
    HeaderList headers = co_await std::move(building);
    http_io::Request request{attempt.method, attempt.url, std::move(headers), std::nullopt, std::nullopt,
                             attempt.maxRedirects};
    http_io::Options options;
    // The body goes through the options as a shared pointer, and the request's own body stays
    // empty, so a retry sends the same bytes without copying them.
    options.sharedBody = attempt.body;
    options.timeout = attempt.timeout;
    options.maxBodyBytes = attempt.maxReplyBytes;
    auto exchanging =
        exchange(platformClient(), std::move(request), std::move(options), attempt.operationName, attempt.loggedUrl,
                 attempt.bodyText);
    HttpResponse response = co_await std::move(exchanging);
    if (auto error = errorForStatus(response.statusCode, response.body)) error->raise();
    co_return response;
}

engine::Future<HttpResponse> HttpClientWrapper::exchange(http_io::Session client, http_io::Request request,
                                                         http_io::Options options, std::string operationName,
                                                         std::optional<std::string> loggedUrl, bool bodyText) {
    auto self = shared_from_this();
    // Method and URL are copied now, because the request is moved into send and the log line is
    // written afterwards.
    std::string method = request.method;
    std::string url = loggedUrl ? *loggedUrl : request.url;
    auto started = engine::Clock::current().monotonicNow();
    std::optional<http_io::Reply> reply;
    std::exception_ptr failure;
    // The exception is held back so that a failed exchange is logged with its duration too, and is
    // rethrown only after that.
    try {
        auto sending = http_io::send(std::move(client), std::move(request), std::move(options));
        reply = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    diagnostics(operationName, method, url, reply ? std::optional<int>(reply->status) : std::nullopt,
                engine::Clock::current().monotonicNow() - started);
    if (failure) std::rethrow_exception(failure);
    storeCookies(*reply);
    // Text is skipped only for a 200 when the caller asked for none. With bodyText false, a 404 is
    // still decoded, since errorForStatus reads its message from the text.
    const bool decode = bodyText || reply->status != 200;
    // Checking and copying megabytes of text takes frames: a big body is decoded off the loop.
    if (decode && reply->body.size() >= kReplyDecodedOffLoopFrom) {
        // Headers and body are moved into the task and it captures nothing of the wrapper, so the
        // worker thread touches no shared state. The lambda is mutable because it moves its
        // captures on.
        co_return co_await engine::runOnWorker([status = reply->status, headers = std::move(reply->headers),
                                                body = std::move(reply->body)]() mutable {
            return HttpResponse::fromHttpResponse(status, std::move(headers), std::move(body), true);
        });
    }
    co_return HttpResponse::fromHttpResponse(reply->status, std::move(reply->headers), std::move(reply->body), decode);
}

// Not a coroutine: a retired wrapper gets a failed future at once and the retry layer is never
// entered. Both lambdas hold self, which keeps the wrapper alive during the pauses between
// attempts as well.
engine::Future<HttpResponse> HttpClientWrapper::run(Attempt attempt, RetryConfig config) {
    auto self = shared_from_this();
    if (retired_) return engine::makeErrorFuture<HttpResponse>(AuthRequiredException("Authenticated principal changed"));
    std::string url = attempt.url;
    // The attempt is captured by value and copied for each try, so one try can't alter what the
    // next one sends.
    return unlessRetired(ApiRetry::withRetry<HttpResponse>(
        [self, attempt] { return self->sendOnce(attempt); }, std::move(config),
        [self, url](const ApiError& error, int) { return self->onRetry(error, url); }));
}

// The verb here that allows redirects, up to 5; post, put, patch and del pass 0. Without a config
// from the caller it retries by the defaults of RetryConfig.
engine::Future<HttpResponse> HttpClientWrapper::get(std::string url, GetOptions options) {
    Attempt attempt{"GET", url, nullptr, {}, options.timeout.value_or(defaultTimeout), 5,
                    options.operationName.value_or(defaultOperationName("GET", url)), options.loggedUrl,
                    options.maxReplyBytes, options.bodyText};
    return run(std::move(attempt), options.retryConfig.value_or(RetryConfig{}));
}

// An absent body stays a null pointer, unlike in patch. Unless the caller gives a config, only
// failures accepted by retryRejectedTokenOnly are repeated, the same test that makes onRetry fetch
// a new token.
engine::Future<HttpResponse> HttpClientWrapper::post(std::string url, PostOptions options) {
    SharedBytes body;
    if (options.body) body = encodeJsonOrText(*options.body);
    Attempt attempt{"POST", url, std::move(body), std::move(options.headers), options.timeout.value_or(defaultTimeout),
                    0, options.operationName.value_or(defaultOperationName("POST", url))};
    return run(std::move(attempt), withPredicate(options.retryConfig, RetryConfig::retryRejectedTokenOnly));
}

// The body is moved out of the options, so unshared bytes reach the I/O layer without a copy.
// Time-out and retry rules are fixed, as PutOptions has no fields for them.
engine::Future<HttpResponse> HttpClientWrapper::put(std::string url, PutOptions options) {
    SharedBytes body;
    if (options.body) body = encodeWithRawBytes(std::move(*options.body));
    Attempt attempt{"PUT", url, std::move(body), std::move(options.headers), defaultTimeout, 0,
                    options.operationName.value_or(defaultOperationName("PUT", url))};
    return run(std::move(attempt), RetryConfig{});
}

engine::Future<HttpResponse> HttpClientWrapper::patch(std::string url, std::optional<HttpBody> body,
                                                      PatchOptions options) {
    SharedBytes encoded = body ? encodeJsonOrText(*body) : held(textBytes("null"));
    Attempt attempt{"PATCH", url, std::move(encoded), {}, defaultTimeout, 0,
                    options.operationName.value_or(defaultOperationName("PATCH", url))};
    return run(std::move(attempt), withPredicate(options.retryConfig, RetryConfig::retryRejectedTokenOnly));
}

engine::Future<HttpResponse> HttpClientWrapper::del(std::string url, DeleteOptions options) {
    SharedBytes body;
    // An absent body sends none, while a present JSON null is sent as the text null.
    if (options.body) body = held(jsonBytes(*options.body));
    Attempt attempt{"DELETE", url, std::move(body), {}, defaultTimeout, 0,
                    options.operationName.value_or(defaultOperationName("DELETE", url))};
    return run(std::move(attempt), options.retryConfig.value_or(RetryConfig{}));
}

// One upload attempt: headers, then the files from the builder, then the encoding into a single
// buffer, then the exchange. Everything is rebuilt on each retry, so the builder must be able to
// give its files more than once.
engine::Future<HttpResponse> HttpClientWrapper::sendMultipartOnce(std::string url,
                                                                  std::map<std::string, std::string> fields,
                                                                  MultipartFilesBuilder files,
                                                                  std::string operationName) {
    auto self = shared_from_this();
    // No JSON content type here: the multipart type, with its boundary, is known only after
    // encoding and is passed to the request separately.
    auto building = buildHeaders(url, false, {});
    HeaderList headers = co_await std::move(building);
    std::vector<MultipartFile> parts;
    // An empty builder is allowed and gives a form with fields only.
    if (files) {
        auto listing = files();
        parts = co_await std::move(listing);
    }

    SoupMultipart* multipart = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
    for (const auto& [name, value] : fields) soup_multipart_append_form_string(multipart, name.c_str(), value.c_str());
    for (const auto& part : parts) {
        // Not copied: the multipart is encoded and freed while parts still holds them.
        GBytes* bytes = g_bytes_new_static(part.bytes.data(), part.bytes.size());
        soup_multipart_append_form_file(multipart, part.field.c_str(),
                                        part.filename ? part.filename->c_str() : nullptr, part.contentType.c_str(),
                                        bytes);
        // The multipart holds its own reference after the append, so this one is released at once.
        g_bytes_unref(bytes);
    }
    // A scratch header set that exists only to receive the Content-Type with the generated
    // boundary.
    SoupMessageHeaders* partHeaders = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    GBytes* encoded = nullptr;
    soup_multipart_to_message(multipart, partHeaders, &encoded);
    std::string contentType = soup_message_headers_get_one(partHeaders, "Content-Type");
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(encoded, &size));
    // Both the type and the bytes are copied out before the unrefs below, which free the memory
    // they came from.
    Bytes body(data, data + size);
    g_bytes_unref(encoded);
    soup_message_headers_unref(partHeaders);
    soup_multipart_free(multipart);

    http_io::Request request{"POST", url, std::move(headers), std::move(body), contentType, 0};
    http_io::Options options;
    options.timeout = multipartTimeout;
    options.limit = http_io::Limit::headers;
    // A fresh client of the library's own defaults for every upload attempt.
    auto exchanging = exchange(http_io::createDefaultClient(), std::move(request), std::move(options), operationName);
    HttpResponse response = co_await std::move(exchanging);
    if (auto error = errorForStatus(response.statusCode, response.body)) error->raise();
    co_return response;
}

// Does what run does for the other verbs, but repeats sendMultipartOnce, because the body is
// created inside the attempt. The name is settled here, so every attempt is logged under the same
// one.
engine::Future<HttpResponse> HttpClientWrapper::multipartPost(std::string url,
                                                              std::map<std::string, std::string> fields,
                                                              MultipartFilesBuilder files,
                                                              std::optional<std::string> operationName) {
    auto self = shared_from_this();
    std::string name = operationName.value_or(defaultOperationName("POST", url));
    if (retired_) return engine::makeErrorFuture<HttpResponse>(AuthRequiredException("Authenticated principal changed"));
    RetryConfig config;
    config.shouldRetry = RetryConfig::retryRejectedTokenOnly;
    // fields and files are captured by value and copied into each attempt, so a later try starts
    // from the same input.
    return unlessRetired(ApiRetry::withRetry<HttpResponse>(
        [self, url, fields, files, name] { return self->sendMultipartOnce(url, fields, files, name); },
        std::move(config), [self, url](const ApiError& error, int) { return self->onRetry(error, url); }));
}

// Both kinds of trigger are funnelled into one controller, whose signal is the only one the
// request sees. A retired wrapper fails in buildHeaders, before anything is sent.
engine::Future<HttpResponse> HttpClientWrapper::postAbortable(std::string url, AbortTrigger trigger,
                                                              std::string body) {
    auto self = shared_from_this();
    // A future trigger fires a signal of our own, whichever way it completes.
    auto controller = std::make_shared<engine::AbortController>();
    // Lives in the coroutine's frame, so the registration lasts through the waits for the headers
    // and the reply.
    engine::AbortSignal::Registration forward;
    if (auto* signal = std::get_if<engine::AbortSignal>(&trigger)) {
        forward = signal->onAbort([controller] { controller->abort(); });
    } else {
        auto future = std::get<engine::Future<void>>(trigger);
        // The trigger may complete long after the POST has ended. The weak pointer lets the
        // controller go by then, and the late callback finds nothing to abort.
        std::weak_ptr<engine::AbortController> weak = controller;
        future.onComplete([weak, future] {
            future.ignoreError();
            if (auto c = weak.lock()) c->abort();
        });
    }
    auto building = buildHeaders(url, true, {});
    HeaderList headers = co_await std::move(building);
    http_io::Request request{"POST", url, std::move(headers), textBytes(body), std::nullopt, 0};
    http_io::Options options;
    options.timeout = defaultTimeout;
    options.limit = http_io::Limit::headers;
    options.abort = controller->signal();
    auto exchanging = exchange(platformClient(), std::move(request), std::move(options),
                               defaultOperationName("POST", url));
    HttpResponse response = co_await std::move(exchanging);
    co_return response;
}

// Waits only for the reply's headers, then hands back a connection whose body is read on demand.
// The abort controller and the pipe pass to that connection, which decides how long the stream
// lives.
engine::Future<std::shared_ptr<HttpStreamingConnection>> HttpClientWrapper::openStreamingConnection(
    PreparedRequest prepared) {
    auto self = shared_from_this();
    auto building = buildHeaders(prepared.url, false, prepared.headers);
    HeaderList headers = co_await std::move(building);
    auto abort = std::make_shared<engine::AbortController>();
    http_io::Request request{prepared.method, prepared.url, std::move(headers), std::nullopt, std::nullopt,
                             streamingMaxRedirects};
    // An empty body leaves the request without one, instead of sending a body of length zero.
    if (!prepared.body.empty()) request.body = std::move(prepared.body);
    http_io::Options options;
    options.timeout = defaultTimeout;
    options.limit = http_io::Limit::headers;
    options.timeoutMessage = "Streaming request timed out after 30s";
    options.abort = abort->signal();
    options.ownConnection = true;
    std::optional<http_io::OpenReply> reply;
    std::exception_ptr failure;
    try {
        auto opening = http_io::open(streamClient(), std::move(request), std::move(options));
        reply = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        abort->abort("failed");
        std::rethrow_exception(failure);
    }
    // Done before the status check, so cookies that come with a rejection are kept as well.
    storeCookies(reply->headers, reply->url);
    // Only these two statuses fail the call. Another one, such as 500, comes back as a connection
    // whose response carries that status, and the caller has to check it.
    if (reply->status == 401 || reply->status == 403) {
        abort->abort("authentication failed");
        throw AuthenticationError("SSE authentication failed", "TOKEN_EXPIRED",
                                  "HTTP " + std::to_string(reply->status));
    }

    auto pipe = std::make_shared<StreamPipe>();
    pipe->reader = reply->body;
    std::weak_ptr<StreamPipe> weak = pipe;
    // Reading starts with the first listener, so no chunk is handed to the controller before
    // someone can receive it. A later listen finds started set and does nothing.
    pipe->controller.setOnListen([weak] {
        auto p = weak.lock();
        if (!p || p->started) return;
        p->started = true;
        p->reader->start(
            [weak](Bytes chunk) {
                if (auto p = weak.lock()) p->controller.add(std::move(chunk));
            },
            [weak](std::exception_ptr error) {
                auto p = weak.lock();
                if (!p) return;
                // The error goes in before the close, since listeners must see the failure ahead
                // of the end. A null error means the body ended normally and leads to the close
                // alone.
                if (error) p->controller.addError(error);
                p->controller.close();
            });
    });
    pipe->controller.setOnCancel([weak] {
        if (auto p = weak.lock()) p->reader->stop();
    });
    StreamedResponse response{reply->status, std::move(reply->headers), pipe->controller.stream()};
    // The connection has to take the pipe: the callbacks hold it weakly, so without an owner it
    // would be destroyed on return, which closes the stream.
    co_return std::make_shared<HttpStreamingConnection>(std::move(response), std::move(abort), std::move(pipe));
}

std::shared_ptr<HttpClientWrapper> HttpClientFactory::createRefreshableClient(bool enableLogging,
                                                                              TokenSource refresher,
                                                                              std::optional<std::string> initialToken) {
    // The same source fills both roles, so an expired token and a rejected one are renewed in the
    // same way. With no initial token, the first request to the REST origin fetches one.
    auto client = std::make_shared<HttpClientWrapper>(refresher, refresher, enableLogging);
    client->setToken(std::move(initialToken));
    return client;
}

}  // namespace vondi

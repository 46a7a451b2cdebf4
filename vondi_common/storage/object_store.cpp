/*
 * Stores bytes under content-hash keys and hands out signed read addresses, either through a
 * broker API or straight through the storage client. The router prefers the broker, except for
 * unscoped reads of the legacy bucket, and turns to the direct store only when the broker answers
 * with a 404 error. Brokered transfers take two steps: an API call yields a signed address, then a
 * plain HTTP client moves the bytes. Brokered read addresses go through one shared cache, which
 * prefetching fills in batches. Errors from the API are ApiError while storage transfers fail with
 * other exception types, and the fallbacks depend on that difference.
 */
#include "vondi_common/storage/object_store.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

// Fallbacks hang on this one code. Any other ApiError is passed on, so a refusal such as HTTP_403
// does not lead to a second try through the direct store.
const char* const kNotFoundCode = "HTTP_404";

bool isNotFound(const ApiError& error) { return error.code() && *error.code() == kNotFoundCode; }

// Only presence counts: an id that is set but empty still makes the request scoped.
bool isUnscoped(const std::optional<std::string>& assessmentFileId,
                const std::optional<std::string>& assessmentImageId, const std::optional<std::string>& reportId) {
    return !assessmentFileId && !assessmentImageId && !reportId;
}

// Absent, null and wrongly typed fields all give none, so callers handle them as one case.
std::optional<std::string> optionalString(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The plain client talks only to storage addresses the broker handed out;
// anything but http/https (file:, data:, …) is refused.
void requireHttpAddress(const std::string& url) {
    // Without "://" the scheme stays empty and is refused below, which covers forms such as
    // "data:text/plain".
    const auto colon = url.find("://");
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    // Schemes are case-insensitive, so "HTTPS" is folded to "https" before the comparison.
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme != "http" && scheme != "https") {
        throw ArgumentError("Storage address must use http or https");
    }
    if (!urlOrigin(url)) throw ArgumentError("Storage address has no host");
}

// Reply bodies of a storage provider can be long; errors keep the start.
std::string cappedBody(const Bytes& body) {
    constexpr std::size_t limit = 1000;
    std::string text(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), limit)));
    return redactSecrets(text);
}

std::optional<std::int64_t> contentLength(const std::map<std::string, std::string>& headers) {
    auto it = headers.find("content-length");
    // Eighteen digits reach at most 999999999999999999, which fits a signed 64-bit value, so the
    // loop needs no overflow check. The name is matched exactly, so the map must hold it in lower
    // case.
    if (it == headers.end() || it->second.empty() || it->second.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : it->second) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "HTTP_403" gives 403; anything else 500.
int statusFromCode(const std::optional<std::string>& code) {
    // rfind with position 0 tests the start only. "HTTP_404" gives 404, while "HTTP_1000", "HTTP_"
    // and "TIMEOUT" give 500.
    const std::string prefix = "HTTP_";
    if (!code || code->rfind(prefix, 0) != 0) return 500;
    const std::string digits = code->substr(prefix.size());
    if (digits.empty() || digits.size() > 3) return 500;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 500;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A string is returned as it is because dump would put quotes around it. Null, used for a missing
// status, gives "null" and so the code "HTTP_null".
std::string statusText(const Json& status) {
    if (status.is_number_integer()) return std::to_string(status.get<std::int64_t>());
    if (status.is_number_unsigned()) return std::to_string(status.get<std::uint64_t>());
    if (status.is_string()) return status.get<std::string>();
    return status.dump();
}

// One entry of a batch reply: a 200 entry is a URL, anything else a denial.
SignedReadUrl urlFromBatchEntry(const std::vector<Json>& entries, std::size_t index) {
    if (index >= entries.size()) throw FormatException("download-urls returned the wrong item count");
    const Json& entry = entries[index];
    auto status = entry.find("status");
    // Compared as a double so that 200 and 200.0 both count as success.
    if (status != entry.end() && status->is_number() && status->get<double>() == 200.0) {
        return BrokeredObjectStore::signedReadUrlFromResponse(entry);
    }
    std::string message = optionalString(entry, "error").value_or("Preview URL denied");
    const Json statusValue = status == entry.end() ? Json() : *status;
    // The status goes into the code in the same form as kNotFoundCode: an entry with status 404
    // raises HTTP_404, which isNotFound recognizes.
    throw ApiError(message, "HTTP_" + statusText(statusValue));
}

// A loader taking entry j of a batch once the batch has resolved.
engine::Future<SignedReadUrl> entryFromBatch(engine::Future<std::vector<Json>> batch, std::size_t index) {
    // The future is held by value, so it lives as long as this coroutine. Several loaders await
    // the same batch, and each takes its own copy of the entries.
    const std::vector<Json> entries = co_await batch;
    co_return urlFromBatchEntry(entries, index);
}

// The result for content the broker already holds.
StoredObject storedFromExisting(const Json& existing, const std::string& hash) {
    // Either field may be missing: the bucket then falls back to the configured one and the key to
    // the one derived from the hash.
    std::string bucket = optionalString(existing, "bucket").value_or(Config::bucket());
    std::string key = optionalString(existing, "key").value_or(contentAddressedKeyFor(hash));
    return StoredObject{std::move(bucket), std::move(key), existing};
}

// An RFC 9110 token.
bool isHeaderName(const std::string& name) {
    // "Content-Type" passes; an empty name or one with a space, such as "Content Type", does not.
    if (name.empty()) return false;
    for (const char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// The headers a presigned target asks for; absent means none.
HeaderList uploadHeaders(const Json& upload) {
    // A malformed header fails the upload before any byte is sent, rather than dropping the header
    // and sending the rest. Null counts as absent, but a list or a text in its place is an error.
    HeaderList headers;
    auto given = upload.find("headers");
    if (given == upload.end() || given->is_null()) return headers;
    if (!given->is_object()) throw FormatException("upload-intent upload headers are not a map");
    for (auto it = given->begin(); it != given->end(); ++it) {
        if (!it.value().is_string()) throw FormatException("upload-intent upload header is not text");
        // The search set below is built with an explicit length of 3, because a string made from
        // the bare literal would end before its NUL character.
        std::string value = it.value().get<std::string>();
        // The HTTP library refuses such headers only with a critical warning
        // and would send the upload without them.
        if (!isHeaderName(it.key()) || value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw FormatException("upload-intent upload header is not a valid HTTP header");
        }
        headers.emplace_back(it.key(), std::move(value));
    }
    return headers;
}

}  // namespace

// The key depends on the hash alone, so uploads with the same hash address the same object.
std::string contentAddressedKeyFor(const std::string& hash) { return "content/sha256/" + hash; }

// ---------------------------------------------------------------------------
// Legacy store

namespace {

// None stands for the legacy bucket, whose given name may be blank. Any other bucket is named
// explicitly, with one fixed region for all of them.
std::optional<StorageBucket> storageBucket(const std::string& bucket) {
    if (ObjectStoreRouter::isLegacyBucket(bucket)) return std::nullopt;
    return StorageBucket{bucket, CloudObjectStore::otherBucketRegion};
}

}  // namespace

// The default router and the preview fallback of the brokered store both use this instance, which
// is created on first use.
const std::shared_ptr<CloudObjectStore>& CloudObjectStore::shared() {
    static const std::shared_ptr<CloudObjectStore> store = std::make_shared<CloudObjectStore>();
    return store;
}

std::string CloudObjectStore::name() const { return "CloudObjectStore"; }

// Moves the bytes into a shared buffer, so that from here on passing them along copies a pointer
// and not the content.
engine::Future<StoredObject> ObjectStore::putBytes(Bytes bytes, std::string contentType, std::string hash) {
    return putBytes(shareBytes(std::move(bytes)), std::move(contentType), std::move(hash));
}

engine::Future<StoredObject> CloudObjectStore::putBytes(SharedBytes bytes, std::string contentType, std::string hash) {
    std::string key = contentAddressedKeyFor(hash);
    auto client = StorageClient::instance();
    std::string path = key;
    // The storage client takes its own bytes; this copy is made only on this route.
    Bytes copy = bytes ? *bytes : Bytes();
    // Gives up this coroutine's hold on the shared buffer before the upload; if nobody else holds
    // it, only the copy stays in memory while the data is sent.
    bytes.reset();
    co_await client->uploadData(std::move(path), std::move(copy), std::move(contentType));
    co_return StoredObject{Config::bucket(), key, std::nullopt};
}

engine::Future<Bytes> CloudObjectStore::getBytes(std::string bucket, std::string key) {
    auto client = StorageClient::instance();
    std::optional<StorageBucket> target = storageBucket(bucket);
    Bytes bytes = co_await client->downloadData(std::move(key), std::move(target));
    co_return bytes;
}

engine::Future<std::string> CloudObjectStore::signedUrl(std::string bucket, std::string key) {
    auto client = StorageClient::instance();
    std::optional<StorageBucket> target = storageBucket(bucket);
    const engine::Duration validity = signedUrlValidity;
    std::string url = co_await client->presignedGetUrl(std::move(key), std::move(target), validity);
    co_return url;
}

// The options are ignored on this route: disposition, file name and scope ids do not affect the
// address.
engine::Future<SignedReadUrl> CloudObjectStore::previewUrl(std::string bucket, std::string key, PreviewUrlOptions) {
    auto client = StorageClient::instance();
    std::optional<StorageBucket> target = storageBucket(bucket);
    // Taken before the signing request, so the time spent on signing shortens the reported life
    // rather than extending it.
    const DateTime reported = DateTime::nowUtc().add(reportedPreviewValidity);
    PresignedUrl presigned = co_await client->presignedGet(std::move(key), std::move(target), signedUrlValidity);
    // Signed with temporary credentials, the address dies with them: report the earlier end.
    const DateTime dies = DateTime::fromMicrosecondsSinceEpoch(presigned.expiresAtMicros, true);
    // If the reported end were 12:15 and the address died at 12:10, the caller would get 12:10.
    co_return SignedReadUrl{std::move(presigned.url), dies.isBefore(reported) ? dies : reported};
}

// ---------------------------------------------------------------------------
// Brokered store

BrokeredObjectStore::BrokeredObjectStore() : plainClient_(http_io::createPlatformClient()) {}

// The last segment also labels the operation in the request and in errors, so segments must not be
// empty.
engine::Future<Json> BrokeredObjectStore::post(std::vector<std::string> segments, Json body) {
    auto client = co_await sharedHttpClient();
    std::string url = apiUrl(segments);
    PostOptions options;
    options.body = std::move(body);
    options.operationName = "objectStore " + segments.back();
    HttpResponse response = co_await client->post(std::move(url), std::move(options));
    Json reply = response.json();
    // Arrays and plain values are refused here, so callers can use find on the reply without
    // checking its type again.
    if (!reply.is_object()) throw FormatException("objectStore " + segments.back() + " returned no JSON object");
    co_return reply;
}

SignedReadUrl BrokeredObjectStore::signedReadUrlFromResponse(const Json& reply) {
    if (!reply.is_object()) throw FormatException("download-url reply is not an object");
    auto url = optionalString(reply, "url");
    if (!url) throw FormatException("download-url reply without url");
    // An absolute time in text form wins over expiresIn. If expiresAt has another type it is
    // treated as missing and expiresIn decides.
    if (auto expiresAt = optionalString(reply, "expiresAt")) {
        return SignedReadUrl{std::move(*url), DateTime::parse(*expiresAt)};
    }
    auto expiresIn = reply.find("expiresIn");
    if (expiresIn == reply.end() || !expiresIn->is_number()) {
        throw FormatException("download-url reply without expiresAt or expiresIn");
    }
    const double seconds = expiresIn->get<double>();
    // A year in either direction is far beyond any signed URL; beyond that the
    // number is garbage and must not overflow the conversion.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e9) {
        throw FormatException("download-url reply with an invalid expiresIn");
    }
    // The cast drops the fraction, so 899.9 counts as 899 seconds from now. Negative values are
    // let through and give a time already past.
    const auto whole = engine::seconds(static_cast<std::int64_t>(seconds));
    return SignedReadUrl{std::move(*url), DateTime::nowUtc().add(whole)};
}

// Announces hash, type and size first, and the reply picks one of three ways: the content already
// exists and nothing is sent, the bytes go through the API's own proxy, or they go to a presigned
// address.
engine::Future<StoredObject> BrokeredObjectStore::putBytes(SharedBytes bytes, std::string contentType,
                                                           std::string hash) {
    // A null buffer is uploaded as empty content, which keeps the size below and the later
    // transfers free of null checks.
    if (!bytes) bytes = std::make_shared<const Bytes>();
    Json intent = Json::object();
    intent["fileHash"] = hash;
    intent["contentType"] = contentType;
    intent["size"] = static_cast<std::int64_t>(bytes->size());
    std::vector<std::string> intentPath{"s3-objects", "upload-intent"};
    Json reply = co_await post(std::move(intentPath), std::move(intent));

    // Tested before bucket and key are required, because a reply for existing content may leave
    // them out at the top level.
    if (auto existing = reply.find("existing"); existing != reply.end() && existing->is_object()) {
        co_return storedFromExisting(*existing, hash);
    }

    auto bucket = optionalString(reply, "bucket");
    auto key = optionalString(reply, "key");
    if (!bucket || !key) throw FormatException("upload-intent reply without bucket or key");
    const auto mode = optionalString(reply, "mode");

    // The proxy address carries only the hash; the bucket and key returned to the caller are those
    // from the intent reply.
    if (mode && *mode == "proxy") {
        auto client = co_await sharedHttpClient();
        std::string url = apiUrl({"s3-objects", "upload-proxy", hash});
        PutOptions options;
        // Moves the shared pointer, so the content is not copied for the request.
        options.body = std::move(bytes);
        options.headers = {{"Content-Type", contentType}};
        options.operationName = "objectStore proxy upload";
        co_await client->put(std::move(url), std::move(options));
        co_return StoredObject{std::move(*bucket), std::move(*key), std::nullopt};
    }

    // Any mode other than "proxy", including none, needs a presigned target.
    auto upload = reply.find("upload");
    if (upload == reply.end() || !upload->is_object()) {
        throw StateError("upload-intent returned no upload target for " + hash);
    }
    auto target = optionalString(*upload, "url");
    if (!target) throw FormatException("upload-intent upload target without url");
    HeaderList headers = uploadHeaders(*upload);
    co_await putToStorage(std::move(*target), std::move(headers), std::move(bytes));
    co_return StoredObject{std::move(*bucket), std::move(*key), std::nullopt};
}

// Sends the bytes with exactly the method, address and headers given by the intent, after checking
// the scheme and host.
engine::Future<void> BrokeredObjectStore::putToStorage(std::string url, HeaderList headers, SharedBytes bytes) {
    requireHttpAddress(url);
    http_io::Request request;
    request.method = "PUT";
    request.url = std::move(url);
    request.headers = std::move(headers);
    http_io::Options options;
    options.sharedBody = std::move(bytes);
    http_io::Session session = plainClient_;
    http_io::Reply reply = co_await http_io::send(session, std::move(request), std::move(options));
    // Raised as a runtime_error and not an ApiError, so a 404 from the storage provider does not
    // set off the router's fallback.
    if (reply.status < 200 || reply.status > 299) {
        throw std::runtime_error("Upload rejected by storage provider: HTTP " + std::to_string(reply.status) + " " +
                                 cappedBody(reply.body));
    }
}

engine::Future<SignedReadUrl> BrokeredObjectStore::previewUrl(std::string bucket, std::string key,
                                                              PreviewUrlOptions options) {
    // The body must be complete before the call below moves the same fields into the cache
    // arguments; built later, it would read moved-from values. Unset ids and an empty file name
    // are left out rather than sent as null.
    Json body = Json::object();
    body["bucket"] = bucket;
    body["key"] = key;
    body["disposition"] = options.disposition;
    if (!options.filename.empty()) body["filename"] = options.filename;
    if (options.assessmentFileId) body["assessmentFileId"] = *options.assessmentFileId;
    if (options.assessmentImageId) body["assessmentImageId"] = *options.assessmentImageId;
    if (options.reportId) body["reportId"] = *options.reportId;
    // Captures only its own copy of the body and not the store, so the load can run after this
    // call has returned and does not need this object alive.
    SignedUrlCache::Loader loader = [body = std::move(body)]() -> engine::Future<SignedReadUrl> {
        return loadDownloadUrl(body);
    };
    // Disposition, file name and scope ids are passed along with bucket and key, so that an
    // address signed for one combination is told apart from another.
    return signedUrlCache().getOrLoad(std::move(bucket), std::move(key), std::move(options.disposition),
                                      std::move(options.filename), std::move(options.assessmentFileId),
                                      std::move(options.assessmentImageId), std::move(options.reportId),
                                      std::move(loader));
}

engine::Future<SignedReadUrl> BrokeredObjectStore::loadDownloadUrl(Json body) {
    std::vector<std::string> path{"s3-objects", "download-url"};
    Json reply = co_await post(std::move(path), std::move(body));
    co_return signedReadUrlFromResponse(reply);
}

// Goes through previewUrl and therefore the cache. The address is checked after it comes back, so
// cached and newly loaded ones pass the same test.
engine::Future<http_io::Request> BrokeredObjectStore::signedGet(std::string bucket, std::string key,
                                                                std::optional<std::string> assessmentFileId,
                                                                std::optional<std::string> assessmentImageId,
                                                                std::optional<std::string> reportId) {
    PreviewUrlOptions options;
    options.assessmentFileId = std::move(assessmentFileId);
    options.assessmentImageId = std::move(assessmentImageId);
    options.reportId = std::move(reportId);
    SignedReadUrl signedUrl = co_await previewUrl(std::move(bucket), std::move(key), std::move(options));
    requireHttpAddress(signedUrl.url);
    http_io::Request request;
    request.method = "GET";
    request.url = std::move(signedUrl.url);
    co_return request;
}

engine::Future<Bytes> BrokeredObjectStore::getScopedBytes(std::string bucket, std::string key,
                                                          std::optional<std::string> assessmentFileId,
                                                          std::optional<std::string> assessmentImageId,
                                                          std::optional<std::string> reportId) {
    // Bucket and key are copied, not moved, because the error message below still needs them.
    http_io::Request request = co_await signedGet(bucket, key, std::move(assessmentFileId),
                                                  std::move(assessmentImageId), std::move(reportId));
    http_io::Options httpOptions;
    httpOptions.maxBodyBytes = http_io::maxFileReplyBytes;
    http_io::Session session = plainClient_;
    http_io::Reply reply = co_await http_io::send(session, std::move(request), std::move(httpOptions));
    // The broker has already granted access here, so a storage failure is reported as a
    // runtime_error, which the router's ApiError handlers do not catch.
    if (reply.status < 200 || reply.status > 299) {
        throw std::runtime_error("Failed to download s3://" + bucket + "/" + key + ": HTTP " +
                                 std::to_string(reply.status));
    }
    co_return std::move(reply.body);
}

// Reads the body in chunks and reports the running total after each one. The reader's callbacks
// fill a shared state, and a completer wakes this coroutine when the reader reports its end.
engine::Future<Bytes> BrokeredObjectStore::getScopedBytesWithProgress(std::string bucket, std::string key,
                                                                      std::optional<std::string> assessmentFileId,
                                                                      std::optional<std::string> assessmentImageId,
                                                                      std::optional<std::string> reportId,
                                                                      ByteProgressCallback onProgress) {
    http_io::Request request = co_await signedGet(bucket, key, std::move(assessmentFileId),
                                                  std::move(assessmentImageId), std::move(reportId));
    http_io::Options httpOptions;
    http_io::Session session = plainClient_;
    http_io::OpenReply reply = co_await http_io::open(session, std::move(request), std::move(httpOptions));
    if (reply.status < 200 || reply.status > 299) {
        // The reply is open and its body unread at this point, so it is stopped before the error
        // leaves.
        if (reply.body) reply.body->stop();
        throw std::runtime_error("Failed to download s3://" + bucket + "/" + key + ": HTTP " +
                                 std::to_string(reply.status));
    }

    // Shared between both callbacks and this coroutine, and held by shared pointer so that a
    // callback running after the coroutine has ended still finds valid memory. callbackError also
    // records the size limit, not just a throwing callback.
    struct Progress {
        Bytes buffer;
        std::exception_ptr callbackError;
    };
    auto progress = std::make_shared<Progress>();
    // None when the header is missing or malformed; the download still runs, and the callback then
    // gets no total.
    const std::optional<std::int64_t> total = contentLength(reply.headers);
    if (!reply.body) co_return Bytes{};
    engine::Completer<void> done;
    // Weak, because the callback is handed to the reader itself: a strong pointer inside it could
    // form a cycle that keeps the reader alive.
    std::weak_ptr<http_io::BodyReader> reader = reply.body;
    // Refuses a declared oversize before reading anything. The check per chunk is still needed,
    // since the length may be absent or wrong.
    if (total && *total > static_cast<std::int64_t>(http_io::maxFileReplyBytes)) {
        reply.body->stop();
        throw http_io::ReplyTooLargeError(http_io::maxFileReplyBytes);
    }
    reply.body->start(
        [progress, total, onProgress, reader](Bytes chunk) {
            // After a failure, chunks that still arrive are dropped and the first error is kept.
            if (progress->callbackError) return;
            // Tested before the insert: with a limit of 100 and 90 bytes held, a chunk of 20 is
            // refused whole and the buffer does not grow past the limit.
            if (progress->buffer.size() + chunk.size() > http_io::maxFileReplyBytes) {
                // Stopped at the cap, and what came is let go at once.
                progress->callbackError = std::make_exception_ptr(http_io::ReplyTooLargeError(http_io::maxFileReplyBytes));
                Bytes().swap(progress->buffer);
                // Stopping does not complete the future here. The end callback does that, and it
                // then hands over the stored error.
                if (auto body = reader.lock()) body->stop();
                return;
            }
            progress->buffer.insert(progress->buffer.end(), chunk.begin(), chunk.end());
            if (!onProgress) return;
            try {
                onProgress(static_cast<std::int64_t>(progress->buffer.size()), total);
            } catch (...) {
                // A failing callback ends the download like a failed read.
                progress->callbackError = std::current_exception();
                if (auto body = reader.lock()) body->stop();
            }
        },
        [progress, done](std::exception_ptr error) {
            // The completer may be completed only once, so a repeated end report is ignored.
            if (done.isCompleted()) return;
            // Comes before the reader's own error: the stop requested above may be reported as a
            // read error or as a normal end, and neither would tell the caller the real cause.
            if (progress->callbackError) {
                done.completeError(progress->callbackError);
            } else if (error) {
                done.completeError(error);
            } else {
                done.complete();
            }
        });
    try {
        // reply stays in this coroutine during the wait and holds the body; the callbacks have
        // only the weak pointer.
        co_await done.future();
    } catch (...) {
        reply.body->stop();
        throw;
    }
    co_return std::move(progress->buffer);
}

// "inline" and the missing file name must match the values prefetchPreviewUrls gives the cache, or
// the entry would describe a different address from the one signed.
Json BrokeredObjectStore::previewRequestBody(const PreviewPrefetchRequest& request) {
    Json body = Json::object();
    body["bucket"] = request.bucket;
    body["key"] = request.key;
    body["disposition"] = "inline";
    if (request.assessmentFileId) body["assessmentFileId"] = *request.assessmentFileId;
    if (request.assessmentImageId) body["assessmentImageId"] = *request.assessmentImageId;
    return body;
}

engine::Future<SignedReadUrl> BrokeredObjectStore::resolvePreviewWithoutBatch(PreviewPrefetchRequest request) {
    try {
        Json body = previewRequestBody(request);
        std::vector<std::string> path{"s3-objects", "download-url"};
        Json reply = co_await post(std::move(path), std::move(body));
        co_return signedReadUrlFromResponse(reply);
    } catch (const ApiError& error) {
        // Handlers only decide whether to go on, because co_await is not allowed inside a catch
        // block. The fallback therefore follows the try, here and in the router. It is limited to
        // the legacy bucket.
        if (!isNotFound(error) || !ObjectStoreRouter::isLegacyBucket(request.bucket)) throw;
    }
    PreviewUrlOptions unused;
    SignedReadUrl url = co_await CloudObjectStore::shared()->previewUrl(request.bucket, request.key, std::move(unused));
    co_return url;
}

// Returns raw entries instead of addresses, so that one denied item fails its own loader and not
// the whole batch.
engine::Future<std::vector<Json>> BrokeredObjectStore::resolvePreviewBatch(std::vector<PreviewPrefetchRequest> batch) {
    Json items = Json::array();
    for (const auto& request : batch) items.push_back(previewRequestBody(request));
    Json body = Json::object();
    body["items"] = std::move(items);

    try {
        std::vector<std::string> path{"s3-objects", "download-urls"};
        Json reply = co_await post(std::move(path), std::move(body));
        auto list = reply.find("items");
        // Entries are matched to requests by position alone, so a differing count would give items
        // the wrong address.
        if (list == reply.end() || !list->is_array() || list->size() != batch.size()) {
            throw FormatException("download-urls returned the wrong item count");
        }
        std::vector<Json> entries;
        entries.reserve(batch.size());
        for (const auto& entry : *list) {
            if (!entry.is_object()) throw FormatException("download-urls returned the wrong item count");
            entries.push_back(entry);
        }
        co_return entries;
    } catch (const ApiError& error) {
        // Only a 404 leaves this block normally and reaches the single requests below.
        if (!isNotFound(error)) throw;
    }

    // A backend without the batch endpoint: each request on its own, all at once.
    std::vector<engine::Future<SignedReadUrl>> singles;
    singles.reserve(batch.size());
    for (const auto& request : batch) singles.push_back(resolvePreviewWithoutBatch(request));
    std::vector<Json> entries;
    entries.reserve(batch.size());
    std::exception_ptr otherFailure;
    // Each future is awaited even after one has failed, so no result is left unobserved and the
    // entries keep the order of the requests.
    for (auto& single : singles) {
        Json entry = Json::object();
        try {
            SignedReadUrl url = co_await single;
            // Results are written in the form of a batch reply, so urlFromBatchEntry reads both
            // routes alike. The expiry goes out as UTC text and is parsed again there.
            entry["status"] = 200;
            entry["url"] = url.url;
            entry["expiresAt"] = url.expiresAt.toUtc().toIso8601String();
        } catch (const ApiError& error) {
            // An ApiError with HTTP_403 becomes an entry with status 403, which the loader turns
            // back into an ApiError with HTTP_403.
            entry["status"] = statusFromCode(error.code());
            entry["error"] = error.message();
        } catch (...) {
            // Failures other than ApiError have no status to store. The first is kept and, once
            // the rest have finished, fails the whole batch.
            if (!otherFailure) otherFailure = std::current_exception();
        }
        entries.push_back(std::move(entry));
    }
    if (otherFailure) std::rethrow_exception(otherFailure);
    co_return entries;
}

// Drops repeated and already cached requests, cuts the rest into batches, and registers one cache
// load per item, each of which picks its own entry from the shared batch result.
engine::Future<void> BrokeredObjectStore::prefetchPreviewUrls(std::vector<PreviewPrefetchRequest> requests) {
    std::vector<PreviewPrefetchRequest> wanted;
    std::unordered_set<SignedUrlCacheKey, SignedUrlCacheKeyHash> seen;
    for (auto& request : requests) {
        // Disposition, file name and report id are the same for all requests here, so fixed values
        // are enough to find duplicates. The fields are copied because the request itself may
        // still be moved into wanted.
        SignedUrlCacheKey identity{request.bucket, request.key, "", "", request.assessmentFileId,
                                   request.assessmentImageId, std::nullopt};
        if (!seen.insert(std::move(identity)).second) continue;
        // seen covers repeats within this call; this test covers addresses left by earlier calls
        // or still being loaded.
        if (signedUrlCache().hasFreshOrPending(request.assessmentFileId, request.assessmentImageId, request.bucket,
                                               request.key)) {
            continue;
        }
        wanted.push_back(std::move(request));
    }

    std::vector<engine::Future<SignedReadUrl>> loads;
    loads.reserve(wanted.size());
    // With a batch size of 3 and 7 wanted requests, the slices are 0 to 3, 3 to 6 and 6 to 7, end
    // excluded.
    for (std::size_t start = 0; start < wanted.size(); start += previewBatchSize) {
        const std::size_t end = std::min(wanted.size(), start + previewBatchSize);
        std::vector<PreviewPrefetchRequest> batch(wanted.begin() + static_cast<std::ptrdiff_t>(start),
                                                  wanted.begin() + static_cast<std::ptrdiff_t>(end));
        // The batch is passed as a copy, since the loop below still reads it for the cache
        // arguments.
        engine::Future<std::vector<Json>> resolved = resolvePreviewBatch(batch);
        // Every loader of the batch observes its failure; the batch itself need not report it.
        resolved.onComplete([resolved] { resolved.ignoreError(); });
        for (std::size_t j = 0; j < batch.size(); ++j) {
            // The index is captured by value and ties the loader to its position in the batch; a
            // reference would see the loop variable after it had moved on.
            SignedUrlCache::Loader loader = [resolved, j]() { return entryFromBatch(resolved, j); };
            loads.push_back(signedUrlCache().getOrLoad(batch[j].bucket, batch[j].key, "inline", "",
                                                       batch[j].assessmentFileId, batch[j].assessmentImageId,
                                                       std::nullopt, std::move(loader)));
        }
    }
    // All batches have been started by now, so they run side by side and this waits for the loads
    // together.
    co_await engine::whenAll(std::move(loads));
}

// ---------------------------------------------------------------------------
// Router

ObjectStoreRouter::ObjectStoreRouter()
    : ObjectStoreRouter(CloudObjectStore::shared(), std::make_shared<BrokeredObjectStore>()) {}

// Takes both stores from the caller. Neither may be null, as the methods use them without a check.
ObjectStoreRouter::ObjectStoreRouter(std::shared_ptr<CloudObjectStore> legacy,
                                     std::shared_ptr<BrokeredObjectStore> brokered)
    : legacy_(std::move(legacy)), brokered_(std::move(brokered)) {}

// A blank name, even one made of spaces, means the configured bucket. Surrounding whitespace is
// ignored, but case is not.
bool ObjectStoreRouter::isLegacyBucket(const std::string& bucket) {
    const std::string_view trimmed = trimWhitespace(bucket);
    return trimmed.empty() || trimmed == Config::bucket();
}

engine::Future<StoredObject> ObjectStoreRouter::putBytes(Bytes bytes, std::string contentType, std::string hash) {
    return putBytes(shareBytes(std::move(bytes)), std::move(contentType), std::move(hash));
}

engine::Future<StoredObject> ObjectStoreRouter::putBytes(SharedBytes bytes, std::string contentType, std::string hash) {
    try {
        // Passes copies because the fallback below needs the arguments again; for the bytes this
        // copies just the shared pointer.
        StoredObject stored = co_await brokered_->putBytes(bytes, contentType, hash);
        co_return stored;
    } catch (const ApiError& error) {
        // Only a missing intent endpoint or another 404 from the API falls through. A failed
        // transfer to storage is a different exception type and goes straight to the caller.
        if (!isNotFound(error)) throw;
    }
    logWarning("[ObjectStore] upload-intent unavailable; falling back to " + legacy_->name());
    StoredObject stored = co_await legacy_->putBytes(std::move(bytes), std::move(contentType), std::move(hash));
    co_return stored;
}

engine::Future<Bytes> ObjectStoreRouter::getScopedBytes(std::string bucket, std::string key,
                                                        std::optional<std::string> assessmentFileId,
                                                        std::optional<std::string> assessmentImageId,
                                                        std::optional<std::string> reportId) {
    // Worked out before the bucket is moved, because the handler below needs the answer too.
    const bool legacyBucket = isLegacyBucket(bucket);
    // Without a scope id the legacy bucket is read directly and the broker is not asked at all.
    if (legacyBucket && isUnscoped(assessmentFileId, assessmentImageId, reportId)) {
        Bytes bytes = co_await legacy_->getBytes(std::move(bucket), std::move(key));
        co_return bytes;
    }
    try {
        Bytes bytes = co_await brokered_->getScopedBytes(bucket, key, assessmentFileId, assessmentImageId, reportId);
        co_return bytes;
    } catch (const ApiError& error) {
        // Another bucket has no direct route, so its 404 goes to the caller. For the legacy bucket
        // the same code leads to the read below.
        if (!isNotFound(error) || !legacyBucket) throw;
    }
    Bytes bytes = co_await legacy_->getBytes(std::move(bucket), std::move(key));
    co_return bytes;
}

engine::Future<Bytes> ObjectStoreRouter::getScopedBytesWithProgress(std::string bucket, std::string key,
                                                                    std::optional<std::string> assessmentFileId,
                                                                    std::optional<std::string> assessmentImageId,
                                                                    std::optional<std::string> reportId,
                                                                    ByteProgressCallback onProgress) {
    const bool legacyBucket = isLegacyBucket(bucket);
    // The reverse of the shortcut in getScopedBytes: a scope id or another bucket sends the read
    // through the broker first.
    if (!legacyBucket || !isUnscoped(assessmentFileId, assessmentImageId, reportId)) {
        try {
            Bytes bytes = co_await brokered_->getScopedBytesWithProgress(bucket, key, assessmentFileId,
                                                                         assessmentImageId, reportId, onProgress);
            co_return bytes;
        } catch (const ApiError& error) {
            if (!isNotFound(error) || !legacyBucket) throw;
        }
    }
    Bytes bytes = co_await legacy_->getBytes(std::move(bucket), std::move(key));
    const auto length = static_cast<std::int64_t>(bytes.size());
    // The direct store delivers the content in one piece, so progress is a single report at the
    // end, with the length as both current and total value.
    if (onProgress) onProgress(length, length);
    co_return bytes;
}

engine::Future<SignedReadUrl> ObjectStoreRouter::previewUrl(std::string bucket, std::string key,
                                                            PreviewUrlOptions options) {
    const bool legacyBucket = isLegacyBucket(bucket);
    if (!legacyBucket || !isUnscoped(options.assessmentFileId, options.assessmentImageId, options.reportId)) {
        try {
            // bucket, key and options are copied so that the fallback still has them after a 404.
            SignedReadUrl url = co_await brokered_->previewUrl(bucket, key, options);
            co_return url;
        } catch (const ApiError& error) {
            if (!isNotFound(error) || !legacyBucket) throw;
        }
    }
    SignedReadUrl url = co_await legacy_->previewUrl(std::move(bucket), std::move(key), std::move(options));
    co_return url;
}

// Requests without a file or image id are left out; their addresses are fetched when previewUrl is
// called. If none remain, the brokered store gets an empty list and sends nothing.
engine::Future<void> ObjectStoreRouter::prefetchPreviewUrls(std::vector<PreviewPrefetchRequest> requests) {
    std::vector<PreviewPrefetchRequest> scoped;
    for (auto& request : requests) {
        if (request.assessmentFileId || request.assessmentImageId) scoped.push_back(std::move(request));
    }
    co_await brokered_->prefetchPreviewUrls(std::move(scoped));
}

// Created on first use and not destroyed, so code that runs while the process exits still finds a
// live router.
ObjectStoreRouter& objectStore() {
    static ObjectStoreRouter* router = new ObjectStoreRouter();
    return *router;
}

}  // namespace vondi

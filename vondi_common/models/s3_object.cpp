/*
 * Reads and writes the record of a stored object, and fetches its bytes and its signed preview
 * addresses. getBinary is the way to the bytes: it answers from the shared DownloadState, joins a
 * download that is already running, or starts runDownload, which tries the disk cache before the
 * object store. Copies of an object share that state, so they also share one download and its
 * result. The state is bound to a bucket and key, and a copy pointed elsewhere gets a new one.
 * JSON and tape input go through the same member reader, so both give the same record.
 */
#include "vondi_common/models/s3_object.h"

#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/retry.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/errors.h"

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

namespace vondi {

// What the copies of one read object share: the bytes once loaded and the
// one running download with its listeners and progress.
struct S3Object::DownloadState {
    // "<bucket>/<key>" of the object these bytes belong to; a copy whose
    // bucket or key was changed afterwards starts a state of its own.
    std::string objectKey;
    // None until a load has brought content. An empty value is possible only together with held.
    std::optional<Bytes> bytes;
    // Given by holdBytes: the object's content even when empty, never fetched.
    bool held = false;
    // Set from just before a download starts until its outcome is known; later callers are handed
    // this same future.
    std::optional<engine::Future<Bytes>> running;
    // Belong to the running download and are dropped when it ends, so a callback is not called for
    // a later one.
    std::vector<S3ProgressCallback> listeners;
    std::int64_t bytesReceived = 0;
    std::optional<std::int64_t> totalBytes;
};

namespace {

using State = std::shared_ptr<S3Object::DownloadState>;

// The object's addressing as it was when the download started.
struct DownloadTarget {
    // A copy of the values, because the object may be changed or destroyed while the download is
    // still running.
    std::string id;
    std::string bucket;
    std::string key;
    std::optional<std::string> fileHash;
    std::optional<std::int64_t> size;
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> reportId;

    std::string cacheKey() const { return bucket + "/" + key; }
};

void callListener(const S3ProgressCallback& listener, std::int64_t received, std::optional<std::int64_t> total) {
    // Whatever a listener throws is logged and stops here, so one failing callback neither ends
    // the download nor keeps the other listeners from being called.
    try {
        listener(received, total);
    } catch (...) {
        logWarning("[S3Object] download progress listener failed: " +
                   engine::describeException(std::current_exception()));
    }
}

void reportProgress(S3Object::DownloadState& state, std::int64_t received, std::optional<std::int64_t> total,
                    const std::optional<std::int64_t>& size) {
    state.bytesReceived = received;
    // The total from the transfer wins and the recorded size stands in for it. With no total and a
    // size of 5000, listeners see 1000 of 5000; with neither, the total stays empty.
    state.totalBytes = total ? total : size;
    // A copy: a listener may add another one while it is being called.
    const std::vector<S3ProgressCallback> listeners = state.listeners;
    for (const auto& listener : listeners) callListener(listener, state.bytesReceived, state.totalBytes);
}

engine::Future<void> storeInFileCache(std::string cacheKey, Bytes bytes) {
    // The caller does not wait for this write, so a failure has nobody to go to and is only
    // logged. The bytes are still delivered.
    try {
        co_await FileCacheService::put(cacheKey, std::move(bytes));
    } catch (...) {
        logWarning("[S3Object] disk cache write failed for " + cacheKey + ": " +
                   engine::describeException(std::current_exception()));
    }
}

engine::Future<Bytes> download(State state, DownloadTarget target) {
    ObjectStoreRouter& router = objectStore();
    // Decided once, when the store is asked. A listener that joins after this choice gets no steps
    // in between, but load still reports the full length to it at the end.
    if (state->listeners.empty()) {
        co_return co_await router.getScopedBytes(target.bucket, target.key, target.assessmentFileId,
                                                 target.assessmentImageId, target.reportId);
    }
    const std::optional<std::int64_t> size = target.size;
    // Holds the state by shared pointer, so progress can still be recorded after the object that
    // asked is gone.
    ByteProgressCallback onProgress = [state, size](std::int64_t received, std::optional<std::int64_t> total) {
        reportProgress(*state, received, total, size);
    };
    co_return co_await router.getScopedBytesWithProgress(target.bucket, target.key, target.assessmentFileId,
                                                         target.assessmentImageId, target.reportId,
                                                         std::move(onProgress));
}

engine::Future<Bytes> load(State state, DownloadTarget target) {
    const std::string cacheKey = target.cacheKey();
    std::optional<Bytes> cached = co_await FileCacheService::get(cacheKey);
    // An empty cache entry counts as a miss and leads to a real download.
    if (cached && !cached->empty()) {
        state->bytes = *cached;
        const auto length = static_cast<std::int64_t>(cached->size());
        reportProgress(*state, length, length, target.size);
        co_return std::move(*cached);
    }

    Bytes bytes;
    std::exception_ptr failure;
    try {
        // The target is copied, not moved, because the failure log below still needs its id,
        // bucket and key.
        bytes = co_await download(state, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Json properties{{"s3ObjectId", target.id}, {"bucket", target.bucket}, {"key", target.key}};
        if (target.fileHash) properties["fileHash"] = *target.fileHash;
        logError("[S3Object] download failed: " + engine::describeException(failure), properties);
        // Logged here, then passed on unchanged, so that runDownload can hand the same error to
        // the waiting callers.
        std::rethrow_exception(failure);
    }

    // An empty download is handed back but neither held nor cached.
    if (!bytes.empty()) {
        state->bytes = bytes;
        // Not awaited: the caller gets its bytes without waiting for the disk, and the write works
        // on its own copy.
        engine::unawaited(storeInFileCache(cacheKey, bytes));
    }
    const auto length = static_cast<std::int64_t>(bytes.size());
    // Sends the closing report only if the last one did not already show the full length. After a
    // last step of 1000 for 1000 bytes nothing is sent; with no steps at all, bytesReceived is 0
    // and listeners get 1000 of 1000.
    if (length != state->bytesReceived) reportProgress(*state, length, length, target.size);
    co_return bytes;
}

// Runs one download and completes every caller's future with its outcome,
// after the state is back to idle.
engine::Future<void> runDownload(State state, DownloadTarget target, engine::Completer<Bytes> completer) {
    Bytes bytes;
    std::exception_ptr failure;
    try {
        // The error is caught and kept so that the reset below runs on success and on failure
        // alike.
        bytes = co_await load(state, std::move(target));
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before the completer: a caller that resumes and calls getBinary again, for example
    // to retry after a failure, would otherwise be handed this finished future. The counters go
    // back to 0 so that the next listener is not told of old progress.
    state->running.reset();
    state->listeners.clear();
    state->bytesReceived = 0;
    state->totalBytes.reset();
    if (failure) {
        completer.completeError(failure);
    } else {
        completer.complete(std::move(bytes));
    }
}

Json replyObject(const HttpResponse& reply) {
    Json json = reply.json();
    requireObject(json);
    return json;
}

}  // namespace

namespace {

// Holds every name that readObjectMembers and fromTape look up. A member added to either has to be
// listed here too.
constexpr auto kS3ObjectKeys = memberKeys({"id", "key", "url", "contentType", "fileHash", "size", "totalPages",
                                           "sourceFileId", "pageIndex", "createdAt", "updatedAt", "deletedAt",
                                           "bucket"});

std::optional<std::int64_t> s3Count(MemberRef member) { return optionalInt(member); }
std::optional<std::int64_t> s3Count(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    // The short way for a plain integer. Other kinds go through optionalInt like a JSON value, so
    // that both sources follow one rule for what counts as a whole number.
    if (member.value.kind() == JsonTape::Kind::int64) return member.value.int64();
    return withMember(member, [](MemberRef value) { return optionalInt(value); });
}

// The members after the checks of id, key and bucket, from either source.
template <typename Members>
S3Object readObjectMembers(const Members& in, std::string bucket) {
    // The callers have checked that id and key are present and that the bucket is not empty. The
    // scope ids, such as reportId, are not read from the record; their owner has to set them.
    S3Object object(requiredText(in["id"]), std::move(bucket), requiredText(in["key"]));
    readText(object.url, in["url"]);
    readText(object.contentType, in["contentType"]);
    readText(object.fileHash, in["fileHash"]);
    object.size = s3Count(in["size"]);
    object.totalPages = s3Count(in["totalPages"]);
    readText(object.sourceFileId, in["sourceFileId"]);
    object.pageIndex = s3Count(in["pageIndex"]);
    object.createdAt = optionalDateTime(in["createdAt"]);
    object.updatedAt = optionalDateTime(in["updatedAt"]);
    object.deletedAt = optionalDateTime(in["deletedAt"]);
    return object;
}

}  // namespace

S3Object::S3Object() : download_(std::make_shared<DownloadState>()) {}

S3Object::S3Object(std::string id, std::string bucket, std::string key)
    : BaseModel(std::move(id)),
      bucket(std::move(bucket)),
      key(std::move(key)),
      download_(std::make_shared<DownloadState>()) {}

S3Object S3Object::fromJson(const Json& json) {
    if (json.is_null()) throw ArgumentError("S3Object JSON cannot be null");
    requireObject(json);
    if (!presentMember(json, "id")) {
        throw ArgumentError("S3Object id cannot be null. Received JSON: " + redactedJsonText(json));
    }
    if (!presentMember(json, "key")) {
        throw ArgumentError("S3Object key cannot be null. Received JSON: " + redactedJsonText(json));
    }
    const std::optional<std::string> received = optionalText(json, "bucket");
    // The configured bucket stands in only when none was received. An empty text that was received
    // is not replaced and raises the error below.
    std::string bucket = received ? *received : Config::bucket();
    if (bucket.empty()) {
        throw ArgumentError("S3Object bucket cannot be null or empty. Database bucket: " +
                            (received ? *received : std::string("null")) + ", Config.bucket: " + Config::bucket() +
                            ". Received JSON: " + redactedJsonText(json));
    }
    return readObjectMembers(recordMembers<kS3ObjectKeys>(json), std::move(bucket));
}

S3Object S3Object::fromTape(const JsonTapeValue& json) {
    // The members are looked up on the tape without building a Json. That is built only for input
    // that fails a check, where fromJson then raises the error.
    const auto in = recordMembers<kS3ObjectKeys>(json);
    // The failures name the whole object: the value reader words them.
    if (!json.isObject() || !presentOnTape(in["id"]) || !presentOnTape(in["key"])) return fromJson(json.toJson());
    const std::optional<std::string> received = optionalText(in["bucket"]);
    std::string bucket = received ? *received : Config::bucket();
    if (bucket.empty()) return fromJson(json.toJson());
    return readObjectMembers(in, std::move(bucket));
}

AnyMap S3Object::toMap() const {
    AnyMap map;
    map.set("id", id);
    map.set("bucket", bucket);
    map.set("key", key);
    if (url) map.set("url", *url);
    if (contentType) map.set("contentType", *contentType);
    if (fileHash) map.set("fileHash", *fileHash);
    if (size) map.set("size", *size);
    // From here on members are set even when they hold nothing, while url, contentType, fileHash
    // and size above are left out. toJson leaves out every unset member.
    map.set("totalPages", totalPages);
    map.set("sourceFileId", sourceFileId);
    map.set("pageIndex", pageIndex);
    map.set("createdAt", createdAt);
    map.set("updatedAt", updatedAt);
    map.set("deletedAt", deletedAt);
    return map;
}

// Writes the members that fromJson reads. The scope ids and the loaded bytes are not among them,
// so an object rebuilt from this JSON starts without both.
Json S3Object::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["bucket"] = bucket;
    json["key"] = key;
    if (url) json["url"] = *url;
    if (contentType) json["contentType"] = *contentType;
    if (fileHash) json["fileHash"] = *fileHash;
    if (size) json["size"] = *size;
    if (totalPages) json["totalPages"] = *totalPages;
    if (sourceFileId) json["sourceFileId"] = *sourceFileId;
    if (pageIndex) json["pageIndex"] = *pageIndex;
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

engine::Future<S3Object> S3Object::create(Json body) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    PostOptions options;
    options.body = std::move(body);
    options.operationName = std::string("createS3Object");
    std::string url = apiUrl({std::string("s3-objects")});
    HttpResponse reply = co_await http->post(std::move(url), std::move(options));
    co_return fromJson(replyObject(reply));
}

engine::Future<std::optional<S3Object>> S3Object::getByHash(std::string hash) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    GetOptions options;
    options.operationName = std::string("getS3ObjectByHash");
    RetryConfig once;
    // One attempt only, so a hash that is not stored is answered by the first reply.
    once.maxAttempts = 1;
    once.initialDelay = std::chrono::seconds(1);
    once.backoffMultiplier = 2.0;
    once.maxDelay = std::chrono::seconds(30);
    options.retryConfig = std::move(once);
    std::string url = apiUrl({std::string("s3-objects"), std::string("by-hash"), hash});
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->get(std::move(url), std::move(options));
    } catch (const ApiError& error) {
        // Not found is a normal answer here and becomes an empty result; any other error goes on
        // to the caller.
        if (error.code() != std::optional<std::string>("HTTP_404")) throw;
    }
    if (!reply) co_return std::nullopt;
    co_return fromJson(replyObject(*reply));
}

engine::Future<Bytes> S3Object::getBinary(S3ProgressCallback onProgress) const {
    const std::string objectKey = bucket + "/" + key;
    // A moved-from object has no state left; it starts a fresh one.
    if (!download_ || (!download_->objectKey.empty() && download_->objectKey != objectKey)) {
        download_ = std::make_shared<DownloadState>();
    }
    State state = download_;
    state->objectKey = objectKey;

    // Empty bytes count as content only if they were given through holdBytes; otherwise the object
    // is fetched again.
    if (state->bytes && (state->held || !state->bytes->empty())) {
        const auto length = static_cast<std::int64_t>(state->bytes->size());
        // One call with the full length, and the listener is not registered, since no download
        // follows.
        if (onProgress) callListener(onProgress, length, length);
        return engine::makeReadyFuture(*state->bytes);
    }
    if (onProgress) {
        state->listeners.push_back(onProgress);
        // A listener that joins midway is told at once how far the download is, instead of waiting
        // for the next step.
        if (state->bytesReceived > 0) callListener(onProgress, state->bytesReceived, state->totalBytes);
    }
    if (state->running) return *state->running;

    // The future is kept before the download starts: a download that ends
    // at once clears the running slot before this function returns.
    engine::Completer<Bytes> completer;
    engine::Future<Bytes> future = completer.future();
    state->running = future;
    // Filled by position, so the order must match the fields of DownloadTarget. Several neighbours
    // have the same type, and a swap would still compile.
    DownloadTarget target{id, bucket, key, fileHash, size, assessmentFileId, assessmentImageId, reportId};
    engine::unawaited(runDownload(state, std::move(target), completer));
    return future;
}

engine::Future<SignedReadUrl> S3Object::previewUrl(S3PreviewUrlOptions options) const {
    PreviewUrlOptions request;
    request.disposition = std::move(options.disposition);
    request.filename = std::move(options.filename);
    // Ids given in the options win over the object's own. The report id has no option and comes
    // from the object.
    request.assessmentFileId = options.assessmentFileId ? std::move(options.assessmentFileId) : assessmentFileId;
    request.assessmentImageId = options.assessmentImageId ? std::move(options.assessmentImageId) : assessmentImageId;
    request.reportId = reportId;
    return objectStore().previewUrl(bucket, key, std::move(request));
}

void S3Object::invalidatePreviewUrl(std::optional<std::string> assessmentFileId) const {
    signedUrlCache().invalidate(assessmentFileId, assessmentImageId, bucket, key, reportId);
}

void S3Object::holdBytes(Bytes bytes) {
    // A new state rather than a change to the old one: other copies keep what they had, and a
    // download still running on the old state cannot overwrite the held bytes.
    download_ = std::make_shared<DownloadState>();
    download_->objectKey = bucket + "/" + key;
    download_->bytes = std::move(bytes);
    download_->held = true;
}

std::optional<Bytes> S3Object::cachedBytes() const {
    // An object that has not been asked for its bytes has an empty objectKey, which does not
    // match, so it gives none. This never starts a download.
    if (!download_ || download_->objectKey != bucket + "/" + key) return std::nullopt;
    return download_->bytes;
}

bool S3Object::isDownloading() const {
    // The key is compared too: a copy that now points to another object gives false while the
    // shared download of the old one still runs.
    return download_ && download_->objectKey == bucket + "/" + key && download_->running.has_value();
}

}  // namespace vondi

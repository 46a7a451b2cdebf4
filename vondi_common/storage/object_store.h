#pragma once

// Moves the bytes of stored objects between the program and cloud object
// storage. Objects are content-addressed; the backend brokers every transfer
// (upload intents, signed read URLs). The legacy store reads and writes the
// configured bucket directly through the storage client, for unscoped objects
// of that bucket and for backends without the broker endpoints (HTTP 404).

#include "engine/async/future.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The result of a put.
struct StoredObject {
    std::string bucket;
    std::string key;
    // The backend's stored-object record when it already held the content;
    // absent after a fresh upload.
    std::optional<Json> existing;
};

struct PreviewPrefetchRequest {
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::string bucket;
    std::string key;

    bool operator==(const PreviewPrefetchRequest&) const = default;
};

// Bytes received so far, and the total when known.
using ByteProgressCallback = std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

// The named arguments of previewUrl.
struct PreviewUrlOptions {
    std::string disposition = "inline";
    // The name offered to a browser download; empty for none.
    std::string filename;
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> reportId;
};

// "content/sha256/<hash>".
std::string contentAddressedKeyFor(const std::string& hash);

// The common type of the stores.
class ObjectStore {
public:
    virtual ~ObjectStore() = default;
    // The bytes are held, not copied, until the put ends.
    virtual engine::Future<StoredObject> putBytes(SharedBytes bytes, std::string contentType, std::string hash) = 0;
    engine::Future<StoredObject> putBytes(Bytes bytes, std::string contentType, std::string hash);
    virtual engine::Future<SignedReadUrl> previewUrl(std::string bucket, std::string key,
                                                     PreviewUrlOptions options = {}) = 0;
};

// The legacy store: the configured bucket through the storage client.
class CloudObjectStore : public ObjectStore {
public:
    static constexpr engine::Duration signedUrlValidity = engine::seconds(86400);
    static constexpr engine::Duration reportedPreviewValidity = engine::seconds(3600);
    static constexpr const char* otherBucketRegion = "ap-southeast-2";

    // The one shared instance.
    static const std::shared_ptr<CloudObjectStore>& shared();

    using ObjectStore::putBytes;
    engine::Future<StoredObject> putBytes(SharedBytes bytes, std::string contentType, std::string hash) override;
    engine::Future<Bytes> getBytes(std::string bucket, std::string key);
    engine::Future<std::string> signedUrl(std::string bucket, std::string key);
    // The signed URL reported to expire in an hour, or when its credentials
    // end if that is earlier; the options are not used.
    engine::Future<SignedReadUrl> previewUrl(std::string bucket, std::string key,
                                             PreviewUrlOptions options = {}) override;

    // The name the upload fallback warning shows.
    std::string name() const;
};

// The store whose transfers the backend brokers.
class BrokeredObjectStore : public ObjectStore {
public:
    static constexpr std::size_t previewBatchSize = 100;

    BrokeredObjectStore();

    using ObjectStore::putBytes;
    engine::Future<StoredObject> putBytes(SharedBytes bytes, std::string contentType, std::string hash) override;
    engine::Future<Bytes> getScopedBytes(std::string bucket, std::string key,
                                         std::optional<std::string> assessmentFileId = std::nullopt,
                                         std::optional<std::string> assessmentImageId = std::nullopt,
                                         std::optional<std::string> reportId = std::nullopt);
    engine::Future<Bytes> getScopedBytesWithProgress(std::string bucket, std::string key,
                                                     std::optional<std::string> assessmentFileId,
                                                     std::optional<std::string> assessmentImageId,
                                                     std::optional<std::string> reportId,
                                                     ByteProgressCallback onProgress);
    engine::Future<SignedReadUrl> previewUrl(std::string bucket, std::string key,
                                             PreviewUrlOptions options = {}) override;
    engine::Future<void> prefetchPreviewUrls(std::vector<PreviewPrefetchRequest> requests);

    // Reads a download-URL reply: `url`, then `expiresAt` text or `expiresIn` seconds.
    static SignedReadUrl signedReadUrlFromResponse(const Json& reply);

private:
    // POST to the broker through the shared authenticated client; the reply must be a JSON object.
    static engine::Future<Json> post(std::vector<std::string> segments, Json body);
    static engine::Future<SignedReadUrl> loadDownloadUrl(Json body);
    // The GET of the object's signed read address (checked to be http or https).
    engine::Future<http_io::Request> signedGet(std::string bucket, std::string key,
                                               std::optional<std::string> assessmentFileId,
                                               std::optional<std::string> assessmentImageId,
                                               std::optional<std::string> reportId);
    engine::Future<void> putToStorage(std::string url, HeaderList headers, SharedBytes bytes);
    static engine::Future<std::vector<Json>> resolvePreviewBatch(std::vector<PreviewPrefetchRequest> batch);
    static engine::Future<SignedReadUrl> resolvePreviewWithoutBatch(PreviewPrefetchRequest request);
    static Json previewRequestBody(const PreviewPrefetchRequest& request);

    // Carries no token and no cookies: only signed URLs and presigned targets.
    http_io::Session plainClient_;
};

// Chooses the legacy or the brokered store for each call.
class ObjectStoreRouter {
public:
    ObjectStoreRouter();
    ObjectStoreRouter(std::shared_ptr<CloudObjectStore> legacy, std::shared_ptr<BrokeredObjectStore> brokered);

    // Empty after trimming, or the configured bucket.
    static bool isLegacyBucket(const std::string& bucket);

    // One hold of the bytes serves the brokered put and, when the broker is
    // missing, the legacy one: nothing is copied up front.
    engine::Future<StoredObject> putBytes(SharedBytes bytes, std::string contentType, std::string hash);
    engine::Future<StoredObject> putBytes(Bytes bytes, std::string contentType, std::string hash);
    engine::Future<Bytes> getScopedBytes(std::string bucket, std::string key,
                                         std::optional<std::string> assessmentFileId = std::nullopt,
                                         std::optional<std::string> assessmentImageId = std::nullopt,
                                         std::optional<std::string> reportId = std::nullopt);
    engine::Future<Bytes> getScopedBytesWithProgress(std::string bucket, std::string key,
                                                     std::optional<std::string> assessmentFileId,
                                                     std::optional<std::string> assessmentImageId,
                                                     std::optional<std::string> reportId,
                                                     ByteProgressCallback onProgress);
    engine::Future<SignedReadUrl> previewUrl(std::string bucket, std::string key, PreviewUrlOptions options = {});
    engine::Future<void> prefetchPreviewUrls(std::vector<PreviewPrefetchRequest> requests);

    const std::shared_ptr<CloudObjectStore>& legacy() const { return legacy_; }
    const std::shared_ptr<BrokeredObjectStore>& brokered() const { return brokered_; }

private:
    std::shared_ptr<CloudObjectStore> legacy_;
    std::shared_ptr<BrokeredObjectStore> brokered_;
};

// The process-wide router, created on first use.
ObjectStoreRouter& objectStore();

}  // namespace vondi

#pragma once

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/skeleton_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class JsonTapeValue;
struct SignedReadUrl;

// Bytes received so far, and the expected total when known.
using S3ProgressCallback = std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

// The named arguments of S3Object::previewUrl; absent scope ids fall back to
// the object's own.
struct S3PreviewUrlOptions {
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::string disposition = "inline";
    std::string filename;
};

// A file held in cloud object storage: bucket and key, with what the store
// knows about it, plus its bytes once loaded.
//
// Records hold stored objects by value, and copying one must stay cheap and
// must not split a download: the loaded bytes, the running download and its
// listeners live in one shared state that every copy of a read object
// points to. A copy therefore shares the download and the bytes of the
// object it was copied from; an object read from JSON starts with its own.
class S3Object : public BaseModel {
public:
    std::string bucket;
    std::string key;
    std::optional<std::string> url;
    std::optional<std::string> contentType;
    std::optional<std::string> fileHash;
    std::optional<std::string> sourceFileId;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> totalPages;
    std::optional<std::int64_t> pageIndex;
    // The records that own the object; sent with every download and preview
    // request so the backend can authorise the read, never part of the JSON.
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> reportId;

    S3Object();
    S3Object(std::string id, std::string bucket, std::string key);

    // Null, a missing or null "id" or "key", or an empty bucket raise
    // ArgumentError (in that order); a missing or null "bucket" takes
    // Config::bucket(). Wrong member types raise TypeError, bad times
    // FormatException. Quoted JSON is redacted.
    static S3Object fromJson(const Json& json);
    // fromJson from the parser's tape: the same object and errors.
    static S3Object fromTape(const JsonTapeValue& json);

    AnyMap toMap() const override;
    Json toJson() const override;

    // POST /go-api/s3-objects with the body; the record the backend returns.
    static engine::Future<S3Object> create(Json body);
    // GET /go-api/s3-objects/by-hash/<hash>, one attempt; none on HTTP 404.
    static engine::Future<std::optional<S3Object>> getByHash(std::string hash);

    // The object's bytes: held bytes at once, else the local file cache, else
    // one download shared by every caller until it ends. onProgress hears the
    // progress reached so far at once and every later report.
    engine::Future<Bytes> getBinary(S3ProgressCallback onProgress = nullptr) const;

    // A signed read address from the object store router.
    engine::Future<SignedReadUrl> previewUrl(S3PreviewUrlOptions options = {}) const;
    // Drops the cached inline preview address of this object.
    void invalidatePreviewUrl(std::optional<std::string> assessmentFileId = std::nullopt) const;

    // Holds these bytes in memory (an object made from bytes on hand); later
    // getBinary calls answer with them at once.
    void holdBytes(Bytes bytes);

    // The bytes once loaded (shared with copies); none before.
    std::optional<Bytes> cachedBytes() const;
    // Whether a download is running for this object (or a copy of it).
    bool isDownloading() const;

    // The loading state shared by copies; defined where it is used.
    struct DownloadState;

private:
    // Mutable: loading bytes does not change the record's value.
    mutable std::shared_ptr<DownloadState> download_;
};

}  // namespace vondi

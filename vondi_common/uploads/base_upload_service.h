#pragma once

// The upload steps the upload services share: the content type of an
// extension, the SHA-256 of the bytes, reading a picked file, the
// content-addressed upload with de-duplication and the size text.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vondi {

class PlatformFile;
class S3Object;

// The result of a put without a stored-object record.
struct UploadedS3Data {
    std::string bucket;
    std::string key;
    std::string contentType;
    std::int64_t size = 0;
    // SHA-256 hex of the bytes.
    std::string fileHash;

    // The stored-object record's fields, as its create and attach calls take them.
    Json toJson() const;
};

class BaseUploadService {
public:
    // The MIME type of an extension (without the dot, any case);
    // "application/octet-stream" for one not known.
    static std::string getContentType(std::string_view extension);
    // 64 lower-case hex digits.
    static std::string computeSha256Hex(const Bytes& bytes);
    // The hash computed on a worker thread, so a large file does not stall the loop.
    static engine::Future<std::string> computeSha256HexOffLoop(std::shared_ptr<const Bytes> bytes);
    static engine::Future<Bytes> readFileBytes(const PlatformFile& file);

    // Content-addressed: a record already known by the bytes' hash is reused
    // and nothing is sent; else the bytes go through the object store and a
    // record is created (or the one the store reports as existing is taken).
    // StateError "S3 bucket cannot be empty" without a configured bucket;
    // every other failure passes on.
    static engine::Future<S3Object> uploadBytesToS3(Bytes bytes, std::string contentType);
    // The file's bytes through uploadBytesToS3.
    static engine::Future<S3Object> uploadToS3(std::string contentType, std::shared_ptr<const PlatformFile> file);
    // Stores the file's bytes without creating a record.
    static engine::Future<UploadedS3Data> uploadFileBytesToS3(std::string contentType,
                                                              std::shared_ptr<const PlatformFile> file);

    // "1.5 KB": divided by 1024 up to three times, one decimal, B/KB/MB/GB.
    static std::string formatFileSize(std::int64_t bytes);
};

}  // namespace vondi

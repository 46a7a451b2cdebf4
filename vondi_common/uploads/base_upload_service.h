#pragma once

// The upload steps the upload services share: the content type of an
// extension, the SHA-256 of the bytes, object key naming, reading a picked
// file, the content-addressed upload with de-duplication, the size text, the
// extension allow-list and picking a PDF.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // "<folder>/[<prefix>-]<epoch ms>-<name>", each character of the name
    // other than an ASCII letter, digit, "_", "-" or "." (and each byte of
    // invalid UTF-8) replaced by one "_". Never the same milliseconds twice in
    // one process: a key asked for before the clock moves on takes the last + 1.
    static std::string generateS3Key(std::string_view fileName, std::string_view folder,
                                     std::optional<std::string> prefix = std::nullopt);

    // Content-addressed: a record already known by the bytes' hash is reused
    // and nothing is sent; else the bytes go through the object store and a
    // record is created (or the one the store reports as existing is taken).
    // StateError "S3 bucket cannot be empty" without a configured bucket;
    // every other failure passes on.
    static engine::Future<S3Object> uploadBytesToS3(Bytes bytes, std::string contentType);
    // The same for bytes held elsewhere: hashed and sent without a copy.
    static engine::Future<S3Object> uploadBytesToS3(SharedBytes bytes, std::string contentType);
    // Content-addressed: the file's bytes through uploadBytesToS3, key unused.
    // Otherwise the bytes go through the cloud storage client to key in the
    // default bucket (no lookup by hash, no broker) and a new record is made
    // for them. Failures pass on.
    static engine::Future<S3Object> uploadToS3(std::string contentType, std::shared_ptr<const PlatformFile> file,
                                               std::string key = "", bool useContentAddressedKey = true);
    // Stores the file's bytes without creating a record.
    static engine::Future<UploadedS3Data> uploadFileBytesToS3(std::string contentType,
                                                              std::shared_ptr<const PlatformFile> file);

    // "1.5 KB": divided by 1024 up to three times, one decimal, B/KB/MB/GB.
    static std::string formatFileSize(std::int64_t bytes);

    // Whether the file's lower-cased extension is in allowed (lower case,
    // without the dot); a file without one is refused.
    static bool isFileTypeAllowed(const PlatformFile& file, const std::vector<std::string>& allowed);
    // The single-file picker limited to PDF: nothing or the one file. A
    // picker failure is raised as "Failed to pick files: <error>".
    static engine::Future<std::vector<std::shared_ptr<const PlatformFile>>> pickFiles();
};

}  // namespace vondi

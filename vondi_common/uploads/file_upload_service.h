#pragma once

// Turns a picked file into a stored object, registers it as a file record
// through a caller-supplied step, and asks the backend to index it.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class HttpClientWrapper;
class PlatformFile;
class S3Object;

// What a registration step receives.
struct UploadedFileData {
    std::string name;
    std::string bucket;
    std::string key;
    std::string contentType;
    std::int64_t size = 0;
    // SHA-256 hex of the bytes; empty when the stored-object record carries none.
    std::string fileHash;
    // The stored-object record, when the upload created or reused one.
    std::shared_ptr<const S3Object> s3Object;

    // The body that registers the upload as a file: name, bucket, key, contentType, size, fileHash.
    Json registrationBody() const;
};

// Gives the id of the file record it created, or none.
using RegisterUploadedFile = std::function<engine::Future<std::optional<std::string>>(UploadedFileData)>;

// The named arguments of registerUserFile.
struct UserFileRegistration {
    std::string bucket;
    std::string key;
    std::string name;
    std::string contentType;
    std::int64_t fileSize = 0;
    std::optional<std::string> folder{};
};

class FileUploadService {
public:
    // Stores the bytes (with `createRecord`, content-addressed with a
    // stored-object record; without, only the bytes), registers them with
    // `registerFile`, then indexes the new file. None when the registration
    // gave none. Reading, storing and registration failures pass on; an
    // indexing failure is only logged.
    static engine::Future<std::optional<std::string>> uploadAndIndexFile(
        std::optional<std::string> assessmentId, std::shared_ptr<HttpClientWrapper> client, bool createRecord,
        std::shared_ptr<const PlatformFile> file, RegisterUploadedFile registerFile,
        std::optional<std::string> contentType = std::nullopt);

    // The file as a new file of the user's library; the new file's id or none.
    static engine::Future<std::optional<std::string>> uploadUserFile(std::shared_ptr<HttpClientWrapper> client,
                                                                     std::shared_ptr<const PlatformFile> file,
                                                                     std::optional<std::string> folder = std::nullopt);

    // Never throws: failures are logged and give none.
    static engine::Future<std::optional<std::string>> registerUserFile(UserFileRegistration registration,
                                                                       std::shared_ptr<HttpClientWrapper> client);

    // A status outside 2xx fails with the client's ApiError.
    static engine::Future<void> indexFile(std::optional<std::string> assessmentId,
                                          std::shared_ptr<HttpClientWrapper> client, std::string fileId);
};

}  // namespace vondi

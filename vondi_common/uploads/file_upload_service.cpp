/*
 * Takes a picked file through three steps in a fixed order: store the bytes, register them as a
 * file record, and request indexing of that record. uploadAndIndexFile drives the steps and leaves
 * the registration to a callback, which uploadUserFile fills with registerUserFile. The storage
 * location and hash reach the callback in UploadedFileData, and the id it returns is what
 * indexFile needs. A failure matters less the later it comes: storing must succeed, while indexing
 * may fail without losing the result.
 */
#include "vondi_common/uploads/file_upload_service.h"

#include "vondi_common/utils/error_text.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <exception>
#include <utility>

namespace vondi {

Json UploadedFileData::registrationBody() const {
    // s3Object is left out of the body, so a registration step that needs the stored object's id
    // has to read it from the struct.
    return Json::object({{"name", name},
                         {"bucket", bucket},
                         {"key", key},
                         {"contentType", contentType},
                         {"size", size},
                         {"fileHash", fileHash}});
}

engine::Future<std::optional<std::string>> FileUploadService::uploadAndIndexFile(
    std::optional<std::string> assessmentId, std::shared_ptr<HttpClientWrapper> client, bool createRecord,
    std::shared_ptr<const PlatformFile> file, RegisterUploadedFile registerFile,
    std::optional<std::string> contentType) {
    SharedBytes bytes = co_await file->readAsSharedBytes();
    // A null read result counts as an empty file, so size() below can be called without a check.
    if (!bytes) bytes = std::make_shared<const Bytes>();
    // A content type given by the caller wins; the extension is consulted only when there is none.
    const std::string type = contentType ? *contentType
                                         : BaseUploadService::getContentType(file->extension().value_or(""));
    UploadedFileData data;
    data.name = file->name();
    data.contentType = type;
    // The size is taken here because both branches move bytes away, which leaves the pointer null.
    data.size = static_cast<std::int64_t>(bytes->size());
    // Either way the bytes are handed on, not copied, and let go once stored.
    if (createRecord) {
        S3Object object = co_await BaseUploadService::uploadBytesToS3(std::move(bytes), type);
        data.bucket = object.bucket;
        data.key = object.key;
        data.fileHash = object.fileHash.value_or("");
        // Moved last, after the bucket, key and hash have been copied out of the object.
        data.s3Object = std::make_shared<const S3Object>(std::move(object));
    } else {
        SharedBytes held = std::move(bytes);
        // The digest comes first because putBytes takes it as an argument. The same buffer serves
        // both calls, so held is passed by copy and reset only afterwards. On this path s3Object
        // stays null.
        std::string hash = co_await BaseUploadService::computeSha256HexOffLoop(held);
        StoredObject stored = co_await objectStore().putBytes(held, type, hash);
        held.reset();
        data.bucket = std::move(stored.bucket);
        data.key = std::move(stored.key);
        data.fileHash = std::move(hash);
    }

    // An exception from the callback leaves this coroutine. An empty result ends it quietly,
    // because without an id there is nothing to index.
    std::optional<std::string> fileId = co_await registerFile(std::move(data));
    if (!fileId) {
        logWarning("FileUploadService: register returned null for " + file->name());
        co_return std::nullopt;
    }

    std::exception_ptr indexFailure;
    try {
        // The file is stored and has its record by now, so a failure here is kept from the caller
        // and the id is still returned.
        co_await indexFile(assessmentId, client, *fileId);
    } catch (...) {
        indexFailure = std::current_exception();
    }
    if (indexFailure) {
        logWarning("FileUploadService: indexing failed for " + *fileId + " \u2014 " +
                   errorText(indexFailure) + " (upload succeeded)");
    }
    co_return fileId;
}

engine::Future<std::optional<std::string>> FileUploadService::uploadUserFile(std::shared_ptr<HttpClientWrapper> client,
                                                                             std::shared_ptr<const PlatformFile> file,
                                                                             std::optional<std::string> folder) {
    // The client and folder are captured by value because the callback can run after
    // uploadUserFile has returned its future.
    RegisterUploadedFile registerFile = [client, folder](UploadedFileData data) {
        UserFileRegistration registration;
        registration.bucket = std::move(data.bucket);
        registration.key = std::move(data.key);
        registration.name = std::move(data.name);
        registration.contentType = std::move(data.contentType);
        registration.fileSize = data.size;
        registration.folder = folder;
        return registerUserFile(std::move(registration), client);
    };
    // Moving the client is fine here, since the callback holds its own copy. Without an assessment
    // id, indexFile picks the plain files address.
    return uploadAndIndexFile(std::nullopt, std::move(client), /*createRecord=*/false, std::move(file),
                              std::move(registerFile));
}

engine::Future<std::optional<std::string>> FileUploadService::registerUserFile(
    UserFileRegistration registration, std::shared_ptr<HttpClientWrapper> client) {
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["name"] = registration.name;
        body["s3_bucket"] = registration.bucket;
        body["s3_key"] = registration.key;
        body["content_type"] = registration.contentType;
        body["file_size"] = registration.fileSize;
        // An empty folder is treated like a missing one, and the key is left out of the body.
        if (registration.folder && !registration.folder->empty()) body["folder"] = *registration.folder;
        PostOptions options;
        options.body = std::move(body);
        options.operationName = "registerUserFile";
        HttpResponse reply = co_await client->post(apiUrl({"user", "files"}), std::move(options));
        // Only 201 counts as created; another status that gets here, 200 included, is logged and
        // gives none. An exception while decoding the reply lands in the handler below and also
        // ends as none.
        if (reply.statusCode == 201) {
            Json decoded = reply.json();
            requireObject(decoded);
            co_return optionalText(decoded, "assessment_file_uid");
        }
        logError("FileUploadService: registerUserFile HTTP " + std::to_string(reply.statusCode) + ": " + reply.body);
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("FileUploadService: registerUserFile error for " + registration.name + ": " +
             errorText(failure));
    co_return std::nullopt;
}

engine::Future<void> FileUploadService::indexFile(std::optional<std::string> assessmentId,
                                                  std::shared_ptr<HttpClientWrapper> client, std::string fileId) {
    // An empty assessment id counts as none. For assessment "a1" and file "f1" the segments are
    // assessment, a1, file, f1, index; without an assessment they are files, f1, index.
    std::string url = assessmentId && !assessmentId->empty()
                          ? apiUrl({"assessment", *assessmentId, "file", fileId, "index"})
                          : apiUrl({"files", fileId, "index"});
    PostOptions options;
    options.body = Json::object({{"extractLineItems", true}, {"extractMeasurements", true}, {"ocrText", true}});
    options.operationName = "indexFile";
    // The reply is awaited for its failure alone, and its content is dropped.
    co_await client->post(std::move(url), std::move(options));
}

}  // namespace vondi

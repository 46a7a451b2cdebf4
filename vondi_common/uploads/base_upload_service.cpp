/*
 * Hashes file bytes, stores them and registers them as stored-object records, with small helpers
 * for content types, size texts and picking. The content-addressed path hashes first, looks for a
 * record with that hash, and only then sends the bytes and creates a record. Two variants differ
 * from it: one writes to a key chosen by the caller, the other stores without creating a record.
 * All three check for a configured bucket before doing any work. The bytes are held through shared
 * pointers, so the worker that hashes them and the store that sends them can use one buffer.
 */
#include "vondi_common/uploads/base_upload_service.h"

#include "engine/async/worker.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vondi {

namespace {

struct ContentTypeEntry {
    std::string_view extension;
    std::string_view contentType;
};

// Extensions are written in lower case without the dot, because the lookup lower-cases its input
// and compares exactly. The table is searched from the top, so the first match would win if an
// extension were listed twice.
constexpr ContentTypeEntry kContentTypes[] = {
    {"pdf", "application/pdf"},
    {"dwg", "image/vnd.dwg"},
    {"dxf", "image/vnd.dxf"},
    {"ifc", "application/ifc"},
    {"ifcxml", "application/ifc+xml"},
    {"ifczip", "application/ifc+zip"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
    {"tiff", "image/tiff"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"svg", "image/svg+xml"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"flac", "audio/flac"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/opus"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/aac"},
    {"amr", "audio/amr"},
    {"3gp", "audio/3gpp"},
    {"3gpp", "audio/3gpp"},
    {"aif", "audio/aiff"},
    {"aiff", "audio/aiff"},
    {"caf", "audio/x-caf"},
    {"wma", "audio/x-ms-wma"},
    {"mp4", "video/mp4"},
    {"webm", "audio/webm"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"csv", "text/csv"},
    {"txt", "text/plain"},
    {"md", "text/markdown"},
    {"html", "text/html"},
    {"rtf", "application/rtf"},
    {"msg", "application/vnd.ms-outlook"},
    {"zip", "application/zip"},
    {"7z", "application/x-7z-compressed"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"tar", "application/x-tar"},
    {"rar", "application/vnd.rar"},
};

constexpr std::string_view kOctetStream = "application/octet-stream";

// Called at the start of each upload, so a missing bucket fails before the file is read or hashed.
void requireConfiguredBucket() {
    if (Config::bucket().empty()) throw StateError("S3 bucket cannot be empty");
}

// When the broker already held the bytes, the bucket and key name its object.
UploadedS3Data uploadedData(StoredObject stored, std::string contentType, std::int64_t size, std::string hash) {
    UploadedS3Data data;
    data.bucket = std::move(stored.bucket);
    data.key = std::move(stored.key);
    data.contentType = std::move(contentType);
    data.size = size;
    data.fileHash = std::move(hash);
    return data;
}

}  // namespace

// These names are the fields sent when a record is created, so renaming one changes the request.
Json UploadedS3Data::toJson() const {
    Json body = Json::object();
    body["bucket"] = bucket;
    body["key"] = key;
    body["contentType"] = contentType;
    body["size"] = size;
    body["fileHash"] = fileHash;
    return body;
}

std::string BaseUploadService::getContentType(std::string_view extension) {
    const std::string lower = lowerAscii(extension);
    for (const auto& entry : kContentTypes) {
        if (entry.extension == lower) return std::string(entry.contentType);
    }
    return std::string(kOctetStream);
}

std::string BaseUploadService::computeSha256Hex(const Bytes& bytes) { return sha256Hex(bytes); }

engine::Future<std::string> BaseUploadService::computeSha256HexOffLoop(std::shared_ptr<const Bytes> bytes) {
    // The lambda owns a share of the bytes, which keeps them alive on the worker even if the
    // caller lets go of its own.
    return engine::runOnWorker([bytes = std::move(bytes)] { return computeSha256Hex(*bytes); });
}

engine::Future<Bytes> BaseUploadService::readFileBytes(const PlatformFile& file) {
    return file.readAsBytes();
}

engine::Future<S3Object> BaseUploadService::uploadBytesToS3(Bytes bytes, std::string contentType) {
    return uploadBytesToS3(shareBytes(std::move(bytes)), std::move(contentType));
}

engine::Future<S3Object> BaseUploadService::uploadBytesToS3(SharedBytes held, std::string contentType) {
    requireConfiguredBucket();
    // A null pointer counts as empty content: it is hashed and handled like a file of zero bytes.
    if (!held) held = std::make_shared<const Bytes>();
    std::string hash = co_await computeSha256HexOffLoop(held);
    std::optional<S3Object> known = co_await S3Object::getByHash(hash);
    if (known) co_return std::move(*known);
    // Taken now because the bytes are released before the record is built.
    const auto size = static_cast<std::int64_t>(held->size());
    StoredObject stored = co_await objectStore().putBytes(held, contentType, hash);
    // Gives up this share before the record request, so a large buffer is not held here while
    // waiting for the reply.
    held.reset();
    // The store reported a record for these bytes, so that one is returned and no second one is
    // created.
    if (stored.existing) co_return S3Object::fromJson(*stored.existing);
    co_return co_await S3Object::create(
        uploadedData(std::move(stored), std::move(contentType), size, std::move(hash)).toJson());
}

engine::Future<S3Object> BaseUploadService::uploadToS3(std::string contentType,
                                                       std::shared_ptr<const PlatformFile> file, std::string key,
                                                       bool useContentAddressedKey) {
    requireConfiguredBucket();
    if (useContentAddressedKey) {
        SharedBytes content = co_await file->readAsSharedBytes();
        co_return co_await uploadBytesToS3(std::move(content), std::move(contentType));
    }
    Bytes bytes = co_await readFileBytes(*file);
    // Held as non-const so that the buffer can be moved out after hashing instead of being copied.
    // The worker sees it as const.
    auto held = std::make_shared<Bytes>(std::move(bytes));
    std::string hash = co_await computeSha256HexOffLoop(held);
    // Read before the move below, which takes the contents away.
    const auto size = static_cast<std::int64_t>(held->size());
    // The hash is done with the bytes: they move on to the storage client.
    co_await StorageClient::instance()->uploadData(key, std::move(*held), contentType);
    held.reset();
    UploadedS3Data data;
    // This path writes to the configured bucket under the caller's key, so both are filled in here
    // rather than taken from a store's answer.
    data.bucket = Config::bucket();
    data.key = std::move(key);
    data.contentType = std::move(contentType);
    data.size = size;
    data.fileHash = std::move(hash);
    co_return co_await S3Object::create(data.toJson());
}

engine::Future<UploadedS3Data> BaseUploadService::uploadFileBytesToS3(std::string contentType,
                                                                      std::shared_ptr<const PlatformFile> file) {
    requireConfiguredBucket();
    SharedBytes bytes = co_await file->readAsSharedBytes();
    if (!bytes) bytes = std::make_shared<const Bytes>();
    std::string hash = co_await computeSha256HexOffLoop(bytes);
    const auto size = static_cast<std::int64_t>(bytes->size());
    // There is no lookup by hash beforehand, so the store is asked every time. Only the bucket and
    // key of its answer are used.
    StoredObject stored = co_await objectStore().putBytes(bytes, contentType, hash);
    bytes.reset();
    co_return uploadedData(std::move(stored), std::move(contentType), size, std::move(hash));
}

std::string BaseUploadService::formatFileSize(std::int64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Stops at GB, so 5 TB reads "5120.0 GB". The unit is chosen before rounding: 1048575 bytes is
    // just under 1024 KB and reads "1024.0 KB". Values below 1024, negative ones included, stay in
    // bytes, as in "1023.0 B".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Not printf: that writes a decimal comma under some locales and
    // rounds an exact half (1280 bytes, 1.25 KB) down to even.
    const auto decimal = DecimalText::fromDouble(value);
    // Rounding to one decimal turns 1280 bytes into "1.3 KB". A value with no decimal form is
    // shown as "0.0".
    return (decimal ? decimal->rounded(1).fixed(1) : std::string("0.0")) + " " + kUnits[unit];
}

engine::Future<std::vector<std::shared_ptr<const PlatformFile>>> BaseUploadService::pickFiles() {
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<const PlatformFile>> picked;
        auto file = co_await FilePickerLock::pickFile(FilePickerType::custom, std::vector<std::string>{"pdf"});
        // No file from the picker gives an empty list, not an error.
        if (file) picked.push_back(std::move(file));
        co_return picked;
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to pick files: " + errorText(failure));
}

}  // namespace vondi

#include "vondi_common/uploads/base_upload_service.h"

#include "engine/async/clock.h"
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
#include <atomic>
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

bool keptInKey(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at text[i]; 0 when the byte starts none.
std::size_t utf8CharLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(byte(i + k))) return 0;
    }
    return length;
}

std::string sanitisedKeyName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (keptInKey(c)) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out.push_back('_');
        const std::size_t length = c < 0x80 ? 1 : utf8CharLength(name, i);
        i += length == 0 ? 1 : length;
    }
    return out;
}

// Two keys asked for in one millisecond would name the same object.
std::int64_t uniqueEpochMillis() {
    static std::atomic<std::int64_t> lastIssued{0};
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000;
    std::int64_t last = lastIssued.load();
    std::int64_t issued = 0;
    do {
        issued = std::max(now, last + 1);
    } while (!lastIssued.compare_exchange_weak(last, issued));
    return issued;
}

}  // namespace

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
    return engine::runOnWorker([bytes = std::move(bytes)] { return computeSha256Hex(*bytes); });
}

engine::Future<Bytes> BaseUploadService::readFileBytes(const PlatformFile& file) {
    return file.readAsBytes();
}

engine::Future<S3Object> BaseUploadService::uploadBytesToS3(Bytes bytes, std::string contentType) {
    requireConfiguredBucket();
    auto held = std::make_shared<const Bytes>(std::move(bytes));
    std::string hash = co_await computeSha256HexOffLoop(held);
    std::optional<S3Object> known = co_await S3Object::getByHash(hash);
    if (known) co_return std::move(*known);
    const auto size = static_cast<std::int64_t>(held->size());
    StoredObject stored = co_await objectStore().putBytes(*held, contentType, hash);
    held.reset();
    if (stored.existing) co_return S3Object::fromJson(*stored.existing);
    co_return co_await S3Object::create(
        uploadedData(std::move(stored), std::move(contentType), size, std::move(hash)).toJson());
}

std::string BaseUploadService::generateS3Key(std::string_view fileName, std::string_view folder,
                                             std::optional<std::string> prefix) {
    std::string key(folder);
    key += '/';
    if (prefix) key += *prefix + "-";
    key += std::to_string(uniqueEpochMillis());
    key += '-';
    key += sanitisedKeyName(fileName);
    return key;
}

engine::Future<S3Object> BaseUploadService::uploadToS3(std::string contentType,
                                                       std::shared_ptr<const PlatformFile> file, std::string key,
                                                       bool useContentAddressedKey) {
    requireConfiguredBucket();
    Bytes bytes = co_await readFileBytes(*file);
    if (useContentAddressedKey) co_return co_await uploadBytesToS3(std::move(bytes), std::move(contentType));
    auto held = std::make_shared<Bytes>(std::move(bytes));
    std::string hash = co_await computeSha256HexOffLoop(held);
    const auto size = static_cast<std::int64_t>(held->size());
    // The hash is done with the bytes: they move on to the storage client.
    co_await StorageClient::instance()->uploadData(key, std::move(*held), contentType);
    held.reset();
    UploadedS3Data data;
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
    auto bytes = std::make_shared<const Bytes>(co_await readFileBytes(*file));
    std::string hash = co_await computeSha256HexOffLoop(bytes);
    const auto size = static_cast<std::int64_t>(bytes->size());
    StoredObject stored = co_await objectStore().putBytes(*bytes, contentType, hash);
    bytes.reset();
    co_return uploadedData(std::move(stored), std::move(contentType), size, std::move(hash));
}

std::string BaseUploadService::formatFileSize(std::int64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Not printf: that writes a decimal comma under some locales and
    // rounds an exact half (1280 bytes, 1.25 KB) down to even.
    const auto decimal = DecimalText::fromDouble(value);
    return (decimal ? decimal->rounded(1).fixed(1) : std::string("0.0")) + " " + kUnits[unit];
}

bool BaseUploadService::isFileTypeAllowed(const PlatformFile& file, const std::vector<std::string>& allowed) {
    const auto extension = file.extension();
    if (!extension) return false;
    return std::find(allowed.begin(), allowed.end(), lowerAscii(*extension)) != allowed.end();
}

engine::Future<std::vector<std::shared_ptr<const PlatformFile>>> BaseUploadService::pickFiles() {
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<const PlatformFile>> picked;
        auto file = co_await FilePickerLock::pickFile(FilePickerType::custom, std::vector<std::string>{"pdf"});
        if (file) picked.push_back(std::move(file));
        co_return picked;
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to pick files: " + errorText(failure));
}

}  // namespace vondi

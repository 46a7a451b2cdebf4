#include "vondi_common/uploads/base_upload_service.h"

#include "engine/async/worker.h"
#include "vondi_common/storage/platform_file.h"

#include <openssl/evp.h>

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

}  // namespace

std::string BaseUploadService::getContentType(std::string_view extension) {
    std::string lower(extension);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : kContentTypes) {
        if (entry.extension == lower) return std::string(entry.contentType);
    }
    return std::string(kOctetStream);
}

std::string BaseUploadService::computeSha256Hex(const Bytes& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (unsigned int i = 0; i < 32; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return hex;
}

engine::Future<std::string> BaseUploadService::computeSha256HexOffLoop(std::shared_ptr<const Bytes> bytes) {
    return engine::runOnWorker([bytes = std::move(bytes)] { return computeSha256Hex(*bytes); });
}

engine::Future<Bytes> BaseUploadService::readFileBytes(const PlatformFile& file) {
    return file.readAsBytes();
}

}  // namespace vondi

#include "vondi_common/uploads/base_upload_service.h"

#include "engine/async/worker.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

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

}  // namespace vondi

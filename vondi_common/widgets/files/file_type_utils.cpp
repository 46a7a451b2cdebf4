#include "vondi_common/widgets/files/file_type_utils.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/storage/mime_types.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

namespace {

using T = SupportedFileType;

constexpr std::pair<std::string_view, T> kExtensions[] = {
    {"pdf", T::pdf},       {"xlsx", T::xlsx},     {"xls", T::xls},       {"csv", T::csv},
    {"docx", T::docx},     {"doc", T::doc},       {"jpg", T::image},     {"jpeg", T::image},
    {"png", T::image},     {"gif", T::image},     {"webp", T::image},    {"bmp", T::image},
    {"tiff", T::image},    {"mp3", T::audio},     {"wav", T::audio},     {"flac", T::audio},
    {"ogg", T::audio},     {"oga", T::audio},     {"opus", T::audio},    {"m4a", T::audio},
    {"aac", T::audio},     {"amr", T::audio},     {"3gp", T::audio},     {"3gpp", T::audio},
    {"aif", T::audio},     {"aiff", T::audio},    {"caf", T::audio},     {"wma", T::audio},
    {"mp4", T::audio},     {"webm", T::audio},    {"md", T::markdown},   {"markdown", T::markdown},
    {"txt", T::markdown},  {"msg", T::msg},       {"html", T::html},     {"htm", T::html},
    {"dwg", T::cad},       {"dxf", T::cad},       {"ifc", T::bim},       {"ifcxml", T::bim},
    {"ifczip", T::bim},
};

constexpr std::pair<std::string_view, T> kMimeTypes[] = {
    {"application/pdf", T::pdf},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", T::xlsx},
    {"application/vnd.ms-excel", T::xls},
    {"text/csv", T::csv},
    {"application/csv", T::csv},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", T::docx},
    {"application/msword", T::doc},
    {"image/jpeg", T::image},
    {"image/jpg", T::image},
    {"image/png", T::image},
    {"image/gif", T::image},
    {"image/webp", T::image},
    {"image/bmp", T::image},
    {"image/tiff", T::image},
    {"audio/mpeg", T::audio},
    {"audio/mp3", T::audio},
    {"audio/wav", T::audio},
    {"audio/x-wav", T::audio},
    {"audio/flac", T::audio},
    {"audio/ogg", T::audio},
    {"audio/mp4", T::audio},
    {"audio/x-m4a", T::audio},
    {"audio/amr", T::audio},
    {"audio/webm", T::audio},
    {"video/mp4", T::audio},
    {"video/webm", T::audio},
    {"text/markdown", T::markdown},
    {"text/x-markdown", T::markdown},
    {"text/plain", T::markdown},
    {"application/vnd.ms-outlook", T::msg},
    {"text/html", T::html},
    {"application/xhtml+xml", T::html},
    {"image/vnd.dwg", T::cad},
    {"image/x-dwg", T::cad},
    {"application/acad", T::cad},
    {"application/x-acad", T::cad},
    {"application/dwg", T::cad},
    {"image/vnd.dxf", T::cad},
    {"application/dxf", T::cad},
    {"application/x-dxf", T::cad},
    {"application/ifc", T::bim},
    {"application/ifc+xml", T::bim},
    {"application/ifc+zip", T::bim},
    {"model/ifc", T::bim},
    {"model/ifc+xml", T::bim},
    {"model/ifc+zip", T::bim},
};

template <std::size_t N>
std::optional<T> lookUp(const std::pair<std::string_view, T> (&table)[N], std::string_view key) {
    for (const auto& [name, type] : table) {
        if (name == key) return type;
    }
    return std::nullopt;
}

// Without its parameters, trimmed and lower-cased.
std::string essenceOf(std::string_view mimeType) {
    return lowerAscii(trimAsciiWhitespace(mimeType.substr(0, mimeType.find(';'))));
}

}  // namespace

SupportedFileType FileTypeUtils::fromExtension(std::string_view extension) {
    const std::string key = lowerAscii(extension);
    return lookUp(kExtensions, key).value_or(T::unsupported);
}

SupportedFileType FileTypeUtils::fromMimeType(std::string_view mimeType) {
    const std::string essence = essenceOf(mimeType);
    return lookUp(kMimeTypes, essence).value_or(T::unsupported);
}

std::optional<std::string> FileTypeUtils::extensionOf(std::string_view text) {
    const auto dot = text.rfind('.');
    if (text.empty() || dot == std::string_view::npos) return std::nullopt;
    return lowerAscii(text.substr(dot + 1));
}

SupportedFileType FileTypeUtils::fromS3Key(const std::optional<std::string>& keyOrName) {
    if (!keyOrName) return T::unsupported;
    const auto extension = extensionOf(*keyOrName);
    return extension ? fromExtension(*extension) : T::unsupported;
}

bool FileTypeUtils::isGenericMimeType(const std::optional<std::string>& mimeType) {
    return vondi::isGenericMimeType(mimeType);
}

SupportedFileType FileTypeUtils::detect(const std::optional<std::string>& fileName,
                                        const std::optional<std::string>& contentType,
                                        const std::optional<std::string>& objectKey) {
    const T byMime = contentType ? fromMimeType(*contentType) : T::unsupported;
    if (byMime != T::unsupported && !isGenericMimeType(contentType)) return byMime;
    if (const T byKey = fromS3Key(objectKey); byKey != T::unsupported) return byKey;
    if (const T byName = fromS3Key(fileName); byName != T::unsupported) return byName;
    return byMime;
}

SupportedFileType FileTypeUtils::detect(const AssessmentFile& file) {
    if (!file.file) return detect(file.name, std::nullopt, std::nullopt);
    return detect(file.name, file.file->contentType, file.file->key);
}

}  // namespace vondi

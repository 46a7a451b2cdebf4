#include "app/screens/assessments/tender/widgets/viewers/viewer_file_names.h"

#include "vondi_common/widgets/files/file_type_utils.h"

#include <algorithm>

namespace quillory {

std::string unsupportedFileExtension(const FileViewerItem& item) {
    const std::string text = item.s3Object ? item.s3Object->key : item.name.value_or("");
    return vondi::FileTypeUtils::extensionOf(text).value_or("file");
}

std::string audioFileExtension(const FileViewerItem& item) {
    const std::string text = item.name ? *item.name : item.s3Object ? item.s3Object->key : std::string();
    return vondi::FileTypeUtils::extensionOf(text).value_or("audio");
}

std::uint64_t stableTextHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string safePreviewExtension(std::string_view extension) {
    const bool safe = !extension.empty() && extension.size() <= 10 &&
                      std::all_of(extension.begin(), extension.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                      });
    return safe ? std::string(extension) : std::string("audio");
}

std::string audioPreviewFileName(std::string_view id, std::string_view extension) {
    return "audio_preview_" + std::to_string(stableTextHash(id)) + "." + safePreviewExtension(extension);
}

}  // namespace quillory

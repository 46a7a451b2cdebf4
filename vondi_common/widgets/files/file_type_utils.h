#pragma once

// A file's kind from its content type, object key and name.

#include "vondi_common/widgets/files/files_enums.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class AssessmentFile;

struct FileTypeUtils {
    static SupportedFileType fromExtension(std::string_view extension);
    // Parameters ("; charset=...") and case are ignored.
    static SupportedFileType fromMimeType(std::string_view mimeType);
    // The type of the text after the last "." of the whole text (a key or a
    // file name); unsupported without a ".".
    static SupportedFileType fromS3Key(const std::optional<std::string>& keyOrName);
    // "text/plain" and "application/octet-stream", parameters and case ignored;
    // false for none or empty.
    static bool isGenericMimeType(const std::optional<std::string>& mimeType);
    // The content type wins unless it is unknown or generic; then the key's
    // extension, then the name's; else the content type's answer.
    static SupportedFileType detect(const std::optional<std::string>& fileName,
                                    const std::optional<std::string>& contentType,
                                    const std::optional<std::string>& objectKey);
    static SupportedFileType detect(const AssessmentFile& file);
    // The lower-cased text after the last "." of a non-empty text holding one.
    static std::optional<std::string> extensionOf(std::string_view text);
};

}  // namespace vondi

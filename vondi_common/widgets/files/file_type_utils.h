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

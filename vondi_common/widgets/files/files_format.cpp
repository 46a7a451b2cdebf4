/*
 * Formats a byte count through the upload service; zero counts as present and is formatted too.
 */
#include "vondi_common/widgets/files/files_format.h"

#include "vondi_common/uploads/base_upload_service.h"

namespace vondi {

std::optional<std::string> formatFileSize(std::optional<std::int64_t> bytes) {
    if (!bytes) return std::nullopt;
    return BaseUploadService::formatFileSize(*bytes);
}

}  // namespace vondi

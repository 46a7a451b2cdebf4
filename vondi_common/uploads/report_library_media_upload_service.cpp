/*
 * Checks the type, the owner id and the size, in that order, then builds a key from the owner id
 * and uploads the file under it. The first two checks need no waiting, so a wrong type or owner is
 * refused before the file's length is asked for.
 */
#include "vondi_common/uploads/report_library_media_upload_service.h"

#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

constexpr std::array<std::string_view, 5> kMediaExtensions = {"jpg", "jpeg", "png", "gif", "webp"};

// The owner id becomes one piece of the object's path.
bool isOnePathPiece(std::string_view id) {
    // "a.b" passes, while "a/b" would add a second piece and is refused, as are the relative
    // pieces "." and "..".
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos;
}

}  // namespace

engine::Future<S3Object> ReportLibraryMediaUploadService::upload(std::shared_ptr<const PlatformFile> file,
                                                                 std::string ownerId) {
    const std::string extension = lowerAscii(file->extension().value_or(""));
    if (std::find(kMediaExtensions.begin(), kMediaExtensions.end(), extension) == kMediaExtensions.end()) {
        std::string allowed;
        for (std::string_view type : kMediaExtensions) allowed += (allowed.empty() ? "" : ", ") + std::string(type);
        throw ArgumentError("Invalid file type. Allowed types: " + allowed);
    }
    if (!isOnePathPiece(ownerId)) throw ArgumentError("Invalid report library owner");
    // Exactly 26,214,400 bytes still pass; one more is refused.
    if (co_await file->length() > kMaxMediaBytes) throw ArgumentError("File size exceeds 25MB limit");
    // The owner id must have passed its check by now because it is joined into the prefix as it
    // stands. The name is read before the next statement moves the file away.
    std::string key = BaseUploadService::generateS3Key(file->name(), "report-library-media/" + ownerId, "media");
    co_return co_await BaseUploadService::uploadToS3(BaseUploadService::getContentType(extension), std::move(file),
                                                     std::move(key), false);
}

}  // namespace vondi

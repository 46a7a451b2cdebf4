/*
 * Works out a file name for a stored object and delivers the object under that name by one of two
 * routes. downloadDocument calls fileNameFor first, and both the save dialog and the signed
 * address use its result. Whichever route fails, the error is logged once and passed on.
 */
#include "vondi_common/uploads/document_download_service.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/browser_download.h"
#include "vondi_common/storage/mime_types.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/storage/trigger_url_download.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

std::string DocumentDownloadService::fileNameFor(const S3Object& object, const std::optional<std::string>& displayName) {
    // A display name of blanks trims to nothing and then falls back to the key, just as a missing
    // one does.
    std::string name = displayName ? std::string(trimWhitespace(*displayName)) : std::string();
    if (name.empty()) {
        const auto slash = object.key.rfind('/');
        // "a/b/scan.pdf" gives "scan.pdf"; a key without a slash is used whole.
        name = slash == std::string::npos ? object.key : object.key.substr(slash + 1);
    }
    if (!object.contentType) return name;
    const std::string type = mimeTypeEssence(*object.contentType);
    if (type.empty() || isGenericMimeType(type)) return name;
    const auto extension = extensionForMimeType(type);
    if (!extension) return name;
    const auto dot = name.rfind('.');
    // A dot in first place starts no extension, so a name like ".notes" is kept whole and the
    // type's extension is added after it.
    if (dot != std::string::npos && dot > 0) {
        // For a PDF object, "plan.pdf" is returned as it is, "plan.png" is cut to "plan" before
        // the new extension is added, and "plan v1.2" keeps its ".2" and gets the extension after
        // it.
        const auto ownType = mimeTypeForFileName(name);
        if (ownType && lowerAscii(*ownType) == type) return name;
        // Another type's extension is replaced; a dot that names no type is part of the name.
        if (ownType) name.erase(dot);
    }
    return name + "." + *extension;
}

engine::Future<void> DocumentDownloadService::downloadDocument(S3Object object, std::optional<std::string> displayName) {
    const std::string fileName = fileNameFor(object, displayName);
    try {
        // Held bytes take the direct route even when an assessment id is set, since no signed
        // address is needed to read them.
        const bool held = object.cachedBytes().has_value();
        if ((!object.assessmentFileId && !object.assessmentImageId) || held) {
            Bytes bytes = co_await object.getBinary();
            logInfo("Fetched " + std::to_string(bytes.size()) + " bytes for " + fileName);
            co_await triggerBrowserDownload(std::move(bytes), fileName, object.contentType.value_or(""));
        } else {
            // The name travels with the signing request because on this route the browser saves
            // the file and this code never sees the bytes.
            const SignedReadUrl signedUrl = co_await object.previewUrl({.assessmentFileId = object.assessmentFileId,
                                                                        .assessmentImageId = object.assessmentImageId,
                                                                        .disposition = "attachment",
                                                                        .filename = fileName});
            // The address grants access: it goes to the browser and nowhere else.
            co_await triggerUrlDownload(signedUrl.url);
        }
    } catch (...) {
        logError("Error downloading document: " + errorText(std::current_exception()));
        throw;
    }
}

}  // namespace vondi

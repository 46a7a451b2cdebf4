/*
 * Runs the shared picker and uploader and rewords their failures for PDF callers. Both coroutines
 * keep the caught exception and throw a runtime_error after the handler has ended, so callers see
 * one error type whatever went wrong. uploadPdf does not look at the extension; isPdfFile is the
 * separate check for that.
 */
#include "vondi_common/uploads/document_upload_service.h"

#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace vondi {

engine::Future<std::shared_ptr<const PlatformFile>> DocumentUploadService::pickPdfFile() {
    std::exception_ptr failure;
    try {
        auto picked = co_await BaseUploadService::pickFiles();
        // An empty pick is a normal result and gives null, and front() is reached only when the
        // list holds something.
        co_return picked.empty() ? nullptr : picked.front();
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to pick PDF file: " + errorText(failure));
}

bool DocumentUploadService::isPdfFile(const PlatformFile& file) {
    return BaseUploadService::isFileTypeAllowed(file, {"pdf"});
}

engine::Future<S3Object> DocumentUploadService::uploadPdf(std::shared_ptr<const PlatformFile> file) {
    std::exception_ptr failure;
    try {
        co_return co_await BaseUploadService::uploadToS3("application/pdf", std::move(file));
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Error uploading PDF: " + errorText(failure));
}

}  // namespace vondi

/*
 * Uploads photos of an assessment and deletes them again. A batch call runs the single upload once
 * per file, and that call first stores the bytes and then creates the photo record. The order
 * matters because the record refers to the stored object by its id. Each failure is captured
 * inside its catch block and handled after it: the single calls rethrow it with context added,
 * while the batch logs it and moves on.
 */
#include "vondi_common/uploads/assessment_image_upload_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/photo_store.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace vondi {

namespace {

engine::Future<AssessmentImagePtr> createPhotoRecord(std::string assessmentId, Json metadata, std::string fileName,
                                                     S3Object stored) {
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        const Json* name = metadata.is_object() ? metadata.findMember("name") : nullptr;
        // A missing or null "name" falls back to the file's own name, so metadata that is not an
        // object still gives a named record.
        body["name"] = name && !name->is_null() ? *name : Json(fileName);
        body["isChecked"] = false;
        body["status"] = "NOT_STARTED";
        body["image"] = Json::object({{"id", stored.id}});
        body["assessment"] = Json::object({{"id", assessmentId}});
        // These keys are optional: an absent or null one is left out of the body rather than sent
        // as null.
        for (const char* key : {"description", "location", "authenticity"}) {
            const Json* value = metadata.is_object() ? metadata.findMember(key) : nullptr;
            if (value && !value->is_null()) body[key] = *value;
        }
        AssessmentImagePtr created = co_await AssessmentImage::create(std::move(body));
        // The new record gets the full stored object, where the request carried only its id. The
        // scopes are stamped after that, so the image is already in place.
        created->image = std::move(stored);
        created->stampObjectScopes();
        co_return created;
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to create assessment image: " + errorText(failure));
}

}  // namespace

engine::Future<AssessmentImagePtr> AssessmentImageUploadService::uploadSingleImage(
    AssessmentPtr assessment, Json metadata, std::shared_ptr<const PlatformFile> file) {
    std::exception_ptr failure;
    try {
        S3Object stored = co_await storePhotoContentAddressed(file);
        // The file name is passed on as the fallback for a missing "name". A failure in creating
        // the record comes after the bytes are stored, and it reaches the caller under the same
        // error code as a failed store.
        co_return co_await createPhotoRecord(assessment->id, std::move(metadata), file->name(), std::move(stored));
    } catch (...) {
        failure = std::current_exception();
    }
    throw ApiError("Failed to upload image: " + errorText(failure), std::string("IMAGE_UPLOAD_ERROR"), failure);
}

engine::Future<std::vector<AssessmentImagePtr>> AssessmentImageUploadService::uploadImages(
    AssessmentPtr assessment, Json metadata, std::vector<std::shared_ptr<const PlatformFile>> files) {
    std::vector<AssessmentImagePtr> created;
    for (const auto& file : files) {
        std::exception_ptr failure;
        try {
            // The metadata is copied for each file, so all photos of a batch share its name and
            // description. With three files and a failing second, the list holds the first and
            // third: positions do not match the input.
            created.push_back(co_await uploadSingleImage(assessment, metadata, file));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) logError("Error uploading image " + file->name() + ": " + errorText(failure));
    }
    co_return created;
}

engine::Future<void> AssessmentImageUploadService::deleteImage(AssessmentPtr assessment, AssessmentImagePtr image) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<HttpClientWrapper> http = co_await readSharedHttpClient();
        co_await http->del(apiUrl({"assessment-images", image->id}), {.operationName = "deleteAssessmentImage"});
        // Reached only once the DELETE has succeeded, so a failed request leaves the local list as
        // it was. A null assessment skips this step, and null entries in the list are kept.
        if (assessment) {
            std::erase_if(assessment->images, [&](const AssessmentImagePtr& held) { return held && held->id == image->id; });
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throw ApiError("Failed to delete image: " + errorText(failure), std::string("IMAGE_DELETE_ERROR"), failure);
}

}  // namespace vondi

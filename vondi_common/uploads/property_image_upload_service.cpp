/*
 * Stores a photo, posts its id to the property, and then adds it to the property held in memory.
 * The order matters: the post needs the id from the store, and the list changes only after the
 * post succeeded. Each of the two functions adds its own prefix to an error, so a failed post
 * reports both texts.
 */
#include "vondi_common/uploads/property_image_upload_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/photo_store.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace vondi {

namespace {

engine::Future<void> addImageToProperty(PropertyPtr property, S3Object stored) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<HttpClientWrapper> http = co_await readSharedHttpClient();
        PostOptions options;
        options.body = Json::object({{"image", Json::object({{"id", stored.id}})}});
        options.operationName = "addPropertyImage";
        co_await http->post(apiUrl({"properties", property->id, "images"}), std::move(options));
        // This comes after the post so that a failed request leaves the list as it was, and after
        // the body is built because the move empties stored.
        property->images.push_back(std::move(stored));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to add image to property: " + errorText(failure));
}

}  // namespace

engine::Future<S3Object> PropertyImageUploadService::uploadPropertyImage(std::shared_ptr<const PlatformFile> file,
                                                                         PropertyPtr property) {
    std::exception_ptr failure;
    try {
        S3Object stored = co_await storePhotoContentAddressed(std::move(file));
        // stored is passed as a copy, since addImageToProperty moves its own into the list and
        // this one is still returned.
        co_await addImageToProperty(property, stored);
        co_return stored;
    } catch (...) {
        failure = std::current_exception();
    }
    // The caught exception goes along as well as its text.
    throw ApiError("Failed to upload property image: " + errorText(failure), std::string("PROPERTY_IMAGE_UPLOAD_ERROR"),
                   failure);
}

}  // namespace vondi

/*
 * Sends the requests that read, create, change, delete and analyse a single image. Reading and
 * writing share one path: await the client, require an object reply, build the image record from
 * it. Deleting has a path of its own for failures, where the caught exception is inspected and
 * thrown on either as a typed conflict or unchanged.
 */
#include "app/services/api/assessment_images_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/image_delete_conflict.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_image.h"

#include <exception>

namespace quillory {

namespace {

// The conflict a 409 body describes; none for any other failure.
std::optional<ImageDeleteConflict> deleteConflict(std::exception_ptr failure) {
    // An exception_ptr cannot be looked into directly, so the failure is thrown again here to sort
    // it by type. Anything but an ApiError ends in the last handler and counts as no conflict.
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        if (error.code() != "HTTP_409") return std::nullopt;
        // The cause can hold different types; only a text is taken as the reply's body. An empty
        // body or one that is not a JSON object describes no conflict.
        const auto* body = std::get_if<std::string>(&error.cause());
        if (!body || body->empty()) return std::nullopt;
        Json parsed = vondi::parseErrorBody(*body);
        if (!parsed.is_object()) return std::nullopt;
        return ImageDeleteConflict::fromJson(parsed);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

AssessmentImagesApi::AssessmentImagesApi(std::shared_ptr<vondi::HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<vondi::AssessmentImagePtr> AssessmentImagesApi::getById(std::string imageId) {
    auto http = http_;
    auto reply =
        co_await http->get(vondi::apiUrl({"assessment-images", imageId}), {.operationName = "getAssessmentImage"});
    co_return vondi::AssessmentImage::fromJson(replyObject(reply));
}

engine::Future<vondi::AssessmentImagePtr> AssessmentImagesApi::create(Json fields) {
    auto http = http_;
    auto reply = co_await http->post(vondi::apiUrl({"assessment-images"}),
                                     {.body = std::move(fields), .operationName = "createAssessmentImage"});
    co_return vondi::AssessmentImage::fromJson(replyObject(reply));
}

engine::Future<vondi::AssessmentImagePtr> AssessmentImagesApi::update(std::string imageId, Json fields) {
    auto http = http_;
    auto reply = co_await http->patch(vondi::apiUrl({"assessment-images", imageId}), std::move(fields),
                                      {.operationName = "updateAssessmentImage"});
    co_return vondi::AssessmentImage::fromJson(replyObject(reply));
}

engine::Future<void> AssessmentImagesApi::del(std::string imageId, bool cascade) {
    auto http = http_;
    vondi::QueryParameters query;
    // Sent only when true; a plain delete carries no cascade parameter at all.
    if (cascade) query.emplace_back("cascade", "true");
    const std::string url = vondi::apiUrl({"assessment-images", imageId}, query);
    std::exception_ptr failure;
    try {
        co_await http->del(url, {.operationName = "deleteAssessmentImage"});
        // Success leaves here, so the lines after the block run only with failure set, which
        // rethrow_exception requires.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The conflict is tried first because the caller handles it by its own type; any other failure
    // goes on with its original type and content.
    if (auto conflict = deleteConflict(failure)) throw ImageDeleteConflictException(*conflict);
    std::rethrow_exception(failure);
}

engine::Future<void> AssessmentImagesApi::triggerMetadataAnalysis(std::string imageId,
                                                                  std::optional<double> exifAuthenticity,
                                                                  std::optional<std::string> exifMetadata,
                                                                  std::string fileName,
                                                                  std::optional<std::string> assessmentContext) {
    auto http = http_;
    // Optional values are tested for presence, not for zero or emptiness: a score of 0 is sent, an
    // unset one is left out. The file name is always in the body.
    Json body = Json::object();
    if (exifAuthenticity) body["exifAuthenticity"] = *exifAuthenticity;
    if (exifMetadata) body["exifMetadata"] = *exifMetadata;
    if (assessmentContext) body["assessmentContext"] = *assessmentContext;
    body["fileName"] = fileName;
    co_await http->post(vondi::apiUrl({"assessment-images", imageId, "analyze"}),
                        {.body = std::move(body), .operationName = "triggerImageMetadataAnalysis"});
}

}  // namespace quillory

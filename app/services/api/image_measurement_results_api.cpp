/*
 * Sends requests about measurement results and annotations through a shared HTTP client and, where
 * the reply matters, decodes it into model objects. Creating and updating a result both end in
 * SavedMeasurements::fromReply, while annotation changes decode straight to an
 * AnnotationMutationResult. A drawing outline path from the backend is first rebuilt into a URL on
 * the app's own REST base. The only state is the client pointer, which each request method copies
 * before it waits.
 */
#include "app/services/api/image_measurement_results_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/server_path.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"

#include <stdexcept>

namespace quillory {

// The three readers all take the same top-level object: the result's own fields, the disagreement
// list and the mutation data sit side by side in the reply, not nested under separate keys.
SavedMeasurements SavedMeasurements::fromReply(const vondi::HttpResponse& reply) {
    Json object = replyObject(reply);
    SavedMeasurements saved;
    saved.result = vondi::ImageMeasurementResult::fromJson(object);
    saved.disagreements = memberList(object, "drawingDisagreements", ListStyle::strict, DrawingDisagreement::fromBody);
    saved.mutation = AnnotationMutationResult::fromJson(object);
    return saved;
}

std::string ImageMeasurementResultsApi::drawingOutlineUrl(std::string_view path) {
    // For example, "/go-api/annotations/7" splits into "go-api", "annotations", "7"; dropping the
    // first leaves two pieces for the builder, which would otherwise produce "/go-api" twice.
    std::vector<std::string> segments = serverPathSegments(path);
    // The URL builder adds "/go-api" itself.
    if (!segments.empty() && segments.front() == "go-api") segments.erase(segments.begin());
    // A path such as "/" or "/go-api" ends up here; without the throw the POST would go to the
    // REST base itself.
    if (segments.empty()) throw std::invalid_argument("a drawing outline path names no resource");
    return vondi::apiUrl(segments);
}

std::vector<vondi::ImageMeasurementResultPtr> ImageMeasurementResultsApi::decodeList(
    const vondi::HttpResponse& reply) {
    return replyList(reply, ListStyle::lenient, vondi::ImageMeasurementResult::fromJson);
}

ImageMeasurementResultsApi::ImageMeasurementResultsApi(std::shared_ptr<vondi::HttpClientWrapper> http)
    : http_(std::move(http)) {}

engine::Future<std::vector<vondi::ImageMeasurementResultPtr>> ImageMeasurementResultsApi::listForAssessmentImage(
    std::string imageId) {
    // The local copy keeps the client alive across the wait, and nothing after the co_await
    // touches this, so the API object may be destroyed while the request is running. The other
    // request methods follow the same pattern.
    auto http = http_;
    auto reply = co_await http->get(vondi::apiUrl({"assessment-images", imageId, "image-measurement-results"}),
                                    {.operationName = "listAssessmentImageMeasurementResults"});
    co_return decodeList(reply);
}

engine::Future<SavedMeasurements> ImageMeasurementResultsApi::create(Json fields) {
    auto http = http_;
    auto reply = co_await http->post(vondi::apiUrl({"image-measurement-results"}),
                                     {.body = std::move(fields), .operationName = "createImageMeasurementResult"});
    co_return SavedMeasurements::fromReply(reply);
}

engine::Future<SavedMeasurements> ImageMeasurementResultsApi::update(std::string resultId, Json fields) {
    auto http = http_;
    auto reply = co_await http->patch(vondi::apiUrl({"image-measurement-results", resultId}), std::move(fields),
                                      {.operationName = "updateImageMeasurementResult"});
    co_return SavedMeasurements::fromReply(reply);
}

engine::Future<AnnotationMutationResult> ImageMeasurementResultsApi::updateAnnotation(std::string annotationId,
                                                                                      Json fields) {
    auto http = http_;
    auto reply = co_await http->patch(vondi::apiUrl({"annotations", annotationId}), std::move(fields),
                                      {.operationName = "updateAnnotation"});
    co_return AnnotationMutationResult::fromJson(replyJson(reply));
}

engine::Future<AnnotationMutationResult> ImageMeasurementResultsApi::deleteAnnotation(std::string annotationId) {
    auto http = http_;
    auto reply =
        co_await http->del(vondi::apiUrl({"annotations", annotationId}), {.operationName = "deleteAnnotation"});
    co_return AnnotationMutationResult::fromJson(replyJson(reply));
}

engine::Future<void> ImageMeasurementResultsApi::triggerMeasurementAnalysis(std::string imageId,
                                                                           std::optional<Json> scaleReference,
                                                                           std::optional<std::string> userPrompt) {
    auto http = http_;
    Json body = Json::object();
    // Unset arguments are left out, not sent as null, so with neither set the body is {}. Only
    // presence is tested: an empty prompt string is still sent.
    if (userPrompt) body["userPrompt"] = *userPrompt;
    if (scaleReference) body["scaleReference"] = *scaleReference;
    // The reply is not read, so the finished future carries no measurements.
    co_await http->post(vondi::apiUrl({"assessment-images", imageId, "analyze-measurement"}),
                        {.body = std::move(body), .operationName = "triggerImageMeasurementAnalysis"});
}

engine::Future<vondi::AnnotationPtr> ImageMeasurementResultsApi::useDrawingOutline(std::string path) {
    auto http = http_;
    auto reply = co_await http->post(drawingOutlineUrl(path),
                                     {.body = Json::object(), .operationName = "useDrawingOutline"});
    co_return vondi::Annotation::fromJson(replyObject(reply));
}

}  // namespace quillory

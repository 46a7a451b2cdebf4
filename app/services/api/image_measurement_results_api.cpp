#include "app/services/api/image_measurement_results_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"

#include <glib.h>

#include <stdexcept>

namespace quillory {

namespace {

// The path part of a URI reference, still encoded.
std::string pathPart(std::string_view reference) {
    std::string text(reference);
    // Only the path is kept: cut the fragment and the query first, so that
    // whatever they hold cannot look like an authority.
    text = text.substr(0, text.find('#'));
    text = text.substr(0, text.find('?'));
    std::size_t start = 0;
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    // "scheme:" comes before any "/"; a scheme begins with a letter.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash) && colon > 0 &&
        g_ascii_isalpha(text[0])) {
        bool scheme = true;
        for (std::size_t i = 1; i < colon; ++i) {
            const char c = text[i];
            if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') scheme = false;
        }
        if (scheme) start = colon + 1;
    }
    // "//authority" follows the scheme, or opens a scheme-relative reference.
    if (text.compare(start, 2, "//") == 0) {
        const std::size_t end = text.find('/', start + 2);
        start = end == std::string::npos ? text.size() : end;
    }
    return text.substr(start);
}

std::string percentDecoded(const std::string& piece) {
    gchar* decoded = g_uri_unescape_string(piece.c_str(), nullptr);
    if (!decoded) throw std::invalid_argument("a drawing outline path holds a malformed escape");
    std::string out(decoded);
    g_free(decoded);
    return out;
}

}  // namespace

SavedMeasurements SavedMeasurements::fromReply(const vondi::HttpResponse& reply) {
    Json object = replyObject(reply);
    SavedMeasurements saved;
    saved.result = vondi::ImageMeasurementResult::fromJson(object);
    saved.disagreements = memberList(object, "drawingDisagreements", ListStyle::strict, DrawingDisagreement::fromBody);
    saved.mutation = AnnotationMutationResult::fromJson(object);
    return saved;
}

std::string ImageMeasurementResultsApi::drawingOutlineUrl(std::string_view path) {
    const std::string part = pathPart(path);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= part.size()) {
        std::size_t end = part.find('/', start);
        if (end == std::string::npos) end = part.size();
        std::string piece = percentDecoded(part.substr(start, end - start));
        if (!piece.empty() && piece != "." && piece != "..") segments.push_back(std::move(piece));
        start = end + 1;
    }
    // The URL builder adds "/go-api" itself.
    if (!segments.empty() && segments.front() == "go-api") segments.erase(segments.begin());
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
    if (userPrompt) body["userPrompt"] = *userPrompt;
    if (scaleReference) body["scaleReference"] = *scaleReference;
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

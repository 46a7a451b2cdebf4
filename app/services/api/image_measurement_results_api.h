#pragma once

// Measurement results on photos and drawing pages, the marks inside them,
// the agent's measurement analysis of a photo, and replacing a disputed
// shape by the drawing's own outline.

#include "app/services/api/annotation_mutation_result.h"
#include "app/services/api/drawing_disagreement.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

using vondi::Json;

// What creating or updating a measurement result reports.
struct SavedMeasurements {
    vondi::ImageMeasurementResultPtr result;
    std::vector<DrawingDisagreement> disagreements;
    AnnotationMutationResult mutation;

    // The reply must be an object; "drawingDisagreements" is a strict list.
    static SavedMeasurements fromReply(const vondi::HttpResponse& reply);
};

class ImageMeasurementResultsApi {
public:
    explicit ImageMeasurementResultsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<vondi::ImageMeasurementResultPtr>> listForAssessmentImage(std::string imageId);
    engine::Future<SavedMeasurements> create(Json fields);
    engine::Future<SavedMeasurements> update(std::string resultId, Json fields);
    engine::Future<AnnotationMutationResult> updateAnnotation(std::string annotationId, Json fields);
    engine::Future<AnnotationMutationResult> deleteAnnotation(std::string annotationId);
    engine::Future<void> triggerMeasurementAnalysis(std::string imageId, std::optional<Json> scaleReference = std::nullopt,
                                                    std::optional<std::string> userPrompt = std::nullopt);
    // POSTs {} to a disagreement's useDrawingOutlinePath; the mark with its new shape.
    engine::Future<vondi::AnnotationPtr> useDrawingOutline(std::string path);

    // Where useDrawingOutline sends a backend path: the REST base of the
    // selected environment, whatever scheme, host, query or fragment the path
    // holds. Its pieces are decoded once, so an encoded id is not encoded
    // twice; empty pieces, "." and ".." and one leading "go-api" are dropped.
    // std::invalid_argument when nothing is left.
    static std::string drawingOutlineUrl(std::string_view path);

    static std::vector<vondi::ImageMeasurementResultPtr> decodeList(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory

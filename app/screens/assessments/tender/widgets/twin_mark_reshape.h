#pragma once

// Storing a mark whose corners the user dragged on the model's plan: the mark
// is found on its drawing page, rebuilt from the dragged points, its figures
// worked out again and saved with the marks that share a figure with it, or
// refused with a reason.

#include "app/services/api/image_measurement_results_api.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

class PdfPagesApi;
struct TwinGeometryEdit;
struct TwinPagePoint;

enum class TwinReshapeOutcome { saved, noScale, notFound, curved, unsupported };

struct TwinReshapeResult {
    TwinReshapeOutcome outcome = TwinReshapeOutcome::saved;
    // Present only when a request was sent.
    std::optional<SavedMeasurements> saved;

    // The disagreements not kept (each once), "Review the drawing badges." when
    // there are any, and the save's summary, joined by blanks; empty for none.
    std::string reviewMessage() const;
};

// The mark with the same identity and properties and the dragged geometry;
// none when the shape and the number of points fit no rule, or a point is not finite.
vondi::AnnotationPtr reshapedAnnotation(const vondi::Annotation& mark, const std::vector<TwinPagePoint>& points);

// Request failures (other than the page's 404) reach the caller.
engine::Future<TwinReshapeResult> saveTwinReshape(std::string assessmentId, TwinGeometryEdit edit,
                                                  const PdfPagesApi& pages, ImageMeasurementResultsApi results,
                                                  std::optional<std::string> unitSystem);

}  // namespace quillory

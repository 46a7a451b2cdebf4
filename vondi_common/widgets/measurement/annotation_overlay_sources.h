#pragma once

// The overlay data of a page from its measurement results: the page's own
// marks apart from the drawing index's, repeated symbol detections merged,
// and the ids of CAD-derived and detected marks.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct MarkMeasurement;

AnnotationOverlayData annotationOverlayFromResults(const std::string& pageId,
                                                   const std::vector<ImageMeasurementResultPtr>& results,
                                                   const std::optional<std::string>& paperFormat,
                                                   const MarkSize& pageSizeMM,
                                                   std::optional<double> scaleDenominator);
// Index marks with repeated detections of one symbol instance merged: the
// first stays, unless only a later one carries a visual-search group.
std::vector<AnnotationPtr> indexAnnotations(const std::vector<AnnotationPtr>& marks);
AnnotationIdSet cadDerivedAnnotationIds(const std::vector<AnnotationPtr>& marks);
AnnotationIdSet symbolDetectorAnnotationIds(const std::vector<AnnotationPtr>& marks);
// Every detected index mark of the mark's visual-search group, in index order.
std::vector<AnnotationPtr> visualSearchMatches(const AnnotationOverlayData& data, const Annotation& mark);
AnnotationOverlayData filterAnnotationOverlay(const AnnotationOverlayData& data, const AnnotationIdSet& ids);

// Equal texts exactly for equal type, label (trimmed, lower-cased) and box.
std::string symbolInstanceKey(const Annotation& mark);
std::optional<std::string> visualSearchGroup(const Annotation& mark);
// The method without a leading "cad-"; none without a method.
std::optional<std::string> baseMeasurementMethod(const MarkMeasurement& measurement);
bool isSymbolDetection(const MarkMeasurement& measurement);

}  // namespace vondi

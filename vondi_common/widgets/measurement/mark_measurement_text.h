#pragma once

// The label texts of saved marks: the server's saved figure when there is
// one, otherwise a figure worked out from the page's scale and paper. None of
// these functions throws: metadata that a reader rejects counts as absent.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class Annotation;
struct AnnotationOverlayData;

std::optional<std::string> annotationMeasurementText(const Annotation& mark, const AnnotationOverlayData& data,
                                                     const std::optional<std::string>& unitSystem);
// The text of every mark of data.annotations, in order: the same texts as
// annotationMeasurementText, with the page's frame runs and saved figures
// looked up once for the whole page. `frameMembersOnly` leaves every other
// mark's text none.
std::vector<std::optional<std::string>> annotationMeasurementTexts(const AnnotationOverlayData& data,
                                                                   const std::optional<std::string>& unitSystem,
                                                                   bool frameMembersOnly = false);
std::optional<std::string> annotationGroupMeasurementText(const std::vector<AnnotationPtr>& marks,
                                                          const AnnotationOverlayData& data,
                                                          const std::optional<std::string>& unitSystem);
// The text of the mark's saved figures (with its stated figures), or none.
std::optional<std::string> annotationSavedMeasurementText(const Annotation& mark,
                                                          const std::optional<std::string>& unitSystem);
// " · adjusted to 13 m²", or an empty text.
std::string annotationAdjustedSuffix(const Annotation& mark);
// The mark's own calibration when it was made for a view, else the page's scale.
std::optional<double> annotationEffectiveScale(const Annotation& mark, std::optional<double> pageScale);
// "repeatCount" when it is a JSON integer above 0, else 1.
std::int64_t annotationMeasurementMultiplicity(const Annotation& mark);
// The real length of the mark's outline pieces, or none without pieces. An
// arc's stated radius, in points, counts radiusPerPoint units of pageMM each.
std::optional<double> annotationRunLengthMM(const Annotation& mark, const MarkSize& pageMM, double scale,
                                            double radiusPerPoint = kMillimetresPerPoint);
// The real plan area of the mark's outline less its holes.
double annotationPlanAreaMM2(const Annotation& mark, const MarkSize& pageMM, double scale,
                             double radiusPerPoint = kMillimetresPerPoint);
// The paper size oriented portrait, or landscape when the name says so.
std::optional<MarkSize> paperSpaceSize(const std::optional<std::string>& paperFormat);
// A printed dimension: metres with three decimals from 1 m in metric.
std::string formatStatedDimension(const std::optional<std::string>& unitSystem, double lengthMM);
std::optional<std::string> annotationGroupName(const Annotation& mark);
std::optional<std::string> annotationLayerName(const Annotation& mark);

// A saved figure in mm or mm², or none for a unit that does not convert.
std::optional<double> savedLengthMM(double value, const std::string& unit);
std::optional<double> savedAreaMM2(double value, const std::string& unit);

}  // namespace vondi

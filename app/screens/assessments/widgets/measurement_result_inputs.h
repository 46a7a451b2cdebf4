#pragma once

// The figures of a photo's or page's marks (lengths, areas and counts worked
// out from the scale and paper size) and the planning of a save: a payload
// and fingerprint per mark, which marks to send, which saved marks to delete
// and which edits wait for a scale. Pure functions over values.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vondi {

class Annotation;
struct MarkMeasurement;

using MarkFigures = std::unordered_map<std::string, std::vector<Json>>;
using MeasurementsByMark = std::unordered_map<std::string, std::vector<MarkMeasurement>>;
using CustomFigureNames = std::unordered_map<std::string, std::string>;

// ---- Figures ----

// The figure records of each mark id ({"label", "value", "unit", "pieces"?,
// "measurementId"?}, in the order made). A figure whose value is not finite
// is left out, with one warning per call, so that payloads stay JSON.
MarkFigures buildFiguresInput(const std::vector<AnnotationPtr>& marks, const CustomFigureNames& customNames,
                              const MeasurementsByMark& measurementsByMark, const MarkSize& pageSize,
                              const std::optional<std::string>& paperFormat,
                              const std::optional<MarkSize>& physicalPageSizeMM,
                              const std::optional<double>& scaleDenominator,
                              const std::optional<std::string>& unitSystem);

// The count group key of a count mark ("symbolIdentity", else "layer", else
// "count"); none for other marks.
std::optional<std::string> countGroupOf(const Annotation& mark);
// The first label that is more than a multiplier ("Downlight x 12" names
// Downlight) and not "count"; else "Count".
std::string countGroupName(const std::vector<const Annotation*>& marks);

// ---- Save planning ----

struct MarkSaveInput {
    std::string annotationId;
    Json payload;
    std::string fingerprint;
};

// A mark as last saved on, or loaded from, the server.
struct HeldMark {
    std::string id;
    std::string geometryKey;
    std::string fingerprint;
    std::vector<MarkMeasurement> measurements;
};

struct MarkSavePlan {
    // Per mark: the server id of the held mark it takes over.
    std::vector<std::optional<std::string>> serverIds;
    std::vector<std::size_t> upsertIndices;
    // Held marks that no mark took over, in held order.
    std::vector<HeldMark> deletions;

    std::vector<Json> upserts(const std::vector<MarkSaveInput>& inputs) const;
    bool isEmpty() const { return upsertIndices.empty() && deletions.empty(); }
};

struct MarkSaveOptions {
    // By default customNamesFromLabels of the marks.
    std::optional<CustomFigureNames> customNames;
    std::optional<MarkSize> physicalPageSizeMM;
};

std::vector<MarkSaveInput> buildMarkSaveInputs(const std::vector<AnnotationPtr>& marks,
                                               const MeasurementsByMark& measurementsByMark,
                                               const MarkSize& pageSize,
                                               const std::optional<std::string>& paperFormat,
                                               const std::optional<double>& scaleDenominator,
                                               const std::optional<std::string>& unitSystem,
                                               const MarkSaveOptions& options = {});
std::vector<Json> buildAnnotationsInput(const std::vector<AnnotationPtr>& marks, const MarkFigures& figures);

// Ignores every server, local and measurement id. Metadata that is not JSON
// text of an object raises FormatException (TypeError when not a text).
std::string markFingerprint(const Json& payload);
// Kind and points to four decimals: equal keys are the same mark.
std::string markGeometryKey(const Annotation& mark);
// "%.4f" in the "C" locale, zero without a sign; "NaN", "Infinity", "-Infinity".
std::string geometryCoordinateText(double value);

std::unordered_map<std::string, std::string> annotationAutoNames(const std::vector<AnnotationPtr>& marks);
CustomFigureNames customNamesFromLabels(const std::vector<AnnotationPtr>& marks);

std::vector<std::optional<HeldMark>> matchHeldMarks(const std::vector<AnnotationPtr>& marks,
                                                    const std::vector<HeldMark>& held);
MarkSavePlan planMarkSave(const std::vector<AnnotationPtr>& marks, const std::vector<MarkSaveInput>& inputs,
                          const std::vector<HeldMark>& held);
std::vector<std::size_t> marksWithSharedFigures(const std::vector<MarkSaveInput>& inputs,
                                                const std::vector<std::size_t>& changedIndices);
std::vector<std::string> figureIdsOf(const Json& payload);

bool canMeasureFigures(const std::optional<std::string>& paperFormat, const std::optional<double>& scaleDenominator,
                       const std::optional<MarkSize>& physicalPageSizeMM = std::nullopt);
std::set<std::string> editsHeldForWantOfScale(const std::vector<MarkSaveInput>& changedInputs,
                                              const std::optional<std::string>& paperFormat,
                                              const std::optional<MarkSize>& physicalPageSizeMM,
                                              const std::optional<double>& scaleDenominator);

}  // namespace vondi

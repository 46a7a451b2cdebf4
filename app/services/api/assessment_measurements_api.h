#pragma once

// The measurement objects of an assessment (the rows of the measurements
// panel) and the edits of its annotation layers.

#include "engine/async/future.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

struct AssessmentMeasurementListItem {
    std::string id;
    std::string label;
    double value = 0;
    // False when "value" is not a number: a measurement still to be taken.
    bool hasValue = false;
    std::string unit;
    std::optional<std::string> sourceFileUID;
    std::optional<std::int64_t> sourcePage;
    std::optional<std::string> method;
    std::optional<std::string> layer;
    bool disputed = false;
    std::optional<std::string> disputeReason;
    std::vector<vondi::SourceAnchor> sourceAnchors;
    std::vector<std::string> lineItemIds;
    std::vector<std::string> derivedFromIds;
    std::optional<std::string> status;
    // "annotationId" as sent; see annotationId() for the fallback.
    std::optional<std::string> storedAnnotationId;
    std::optional<std::string> origin;
    std::optional<std::string> colour;
    std::vector<double> bounds;
    std::optional<vondi::LineItemEditState> editState;

    static AssessmentMeasurementListItem fromJson(const vondi::Json& json);

    // The opaque ARGB colour of a "#rrggbb" colour text; none for any other text.
    std::optional<std::uint32_t> color() const;
    // The stored mark id, else the first anchor's non-empty one.
    std::optional<std::string> annotationId() const;
    bool isPlaceholder() const;
    // The drawing marks behind the measurement, each once, in order.
    std::vector<std::string> markIds() const;
    // The anchor that locates the measurement.
    std::optional<vondi::SourceAnchor> primaryAnchor() const;
};

class AssessmentMeasurementsApi {
public:
    // The backend's page size: one request, no paging.
    static constexpr int listLimit = 10000;

    explicit AssessmentMeasurementsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<AssessmentMeasurementListItem>> list(std::string assessmentId) const;
    // Each edit gives the number of marks the backend changed.
    // colour is 0xAARRGGBB.
    engine::Future<std::int64_t> recolourLayer(std::string assessmentId, std::uint32_t colour,
                                               std::string layerName) const;
    engine::Future<std::int64_t> renameLayer(std::string assessmentId, std::string layerName,
                                             std::string newName) const;
    engine::Future<std::int64_t> moveToLayer(std::string assessmentId, std::vector<std::string> markIds,
                                             std::string layerName) const;

    // The list reply's measurements (envelope "objects", lenient).
    static std::vector<AssessmentMeasurementListItem> decodeList(const vondi::HttpResponse& reply);
    // "updated" of a layer edit's reply object: the number of marks changed.
    static std::int64_t decodeUpdated(const vondi::HttpResponse& reply);
    // "#aarrggbb" in lower case.
    static std::string colourText(std::uint32_t colour);

private:
    static engine::Future<std::int64_t> editLayers(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                   std::string assessmentId, vondi::Json body,
                                                   std::string operationName);

    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory

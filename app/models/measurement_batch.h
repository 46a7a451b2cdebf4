#pragma once

// One staged change of the measurement update batch.

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class MeasurementBatchChangeKind { link, unlink, quantity };

std::string_view measurementBatchChangeKindName(MeasurementBatchChangeKind kind);

struct MeasurementBatchChange {
    MeasurementBatchChangeKind kind = MeasurementBatchChangeKind::link;
    std::string measurementId;
    std::string lineItemId;
    std::optional<std::string> markId;
    std::string measurementLabel;
    std::string lineItemName;
    std::optional<double> currentQuantity;
    std::optional<double> measuredQuantity;
    std::string unit;

    // "kind:measurementId:lineItemId": one change per kind and pair.
    std::string key() const;
};

}  // namespace quillory

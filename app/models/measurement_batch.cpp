#include "app/models/measurement_batch.h"

#include <utility>

namespace quillory {

std::string_view measurementBatchChangeKindName(MeasurementBatchChangeKind kind) {
    switch (kind) {
        case MeasurementBatchChangeKind::link: return "link";
        case MeasurementBatchChangeKind::unlink: return "unlink";
        case MeasurementBatchChangeKind::quantity: return "quantity";
    }
    return "link";
}

std::string measurementBatchChangeKey(MeasurementBatchChangeKind kind, std::string_view measurementId,
                                      std::string_view lineItemId) {
    const std::string_view name = measurementBatchChangeKindName(kind);
    std::string out;
    out.reserve(name.size() + measurementId.size() + lineItemId.size() + 2);
    out += name;
    out += ':';
    out += measurementId;
    out += ':';
    out += lineItemId;
    return out;
}

std::string MeasurementBatchChange::key() const { return measurementBatchChangeKey(kind, measurementId, lineItemId); }

MeasurementBatchState MeasurementBatchState::copyWith(Changes changes) const {
    MeasurementBatchState out;
    out.linkChanges = changes.linkChanges ? std::move(*changes.linkChanges) : linkChanges;
    out.skippedQuantities = changes.skippedQuantities ? std::move(*changes.skippedQuantities) : skippedQuantities;
    return out;
}

}  // namespace quillory

#include "app/models/measurement_batch.h"

namespace quillory {

std::string_view measurementBatchChangeKindName(MeasurementBatchChangeKind kind) {
    switch (kind) {
        case MeasurementBatchChangeKind::link: return "link";
        case MeasurementBatchChangeKind::unlink: return "unlink";
        case MeasurementBatchChangeKind::quantity: return "quantity";
    }
    return "link";
}

std::string MeasurementBatchChange::key() const {
    std::string out(measurementBatchChangeKindName(kind));
    out += ':';
    out += measurementId;
    out += ':';
    out += lineItemId;
    return out;
}

}  // namespace quillory

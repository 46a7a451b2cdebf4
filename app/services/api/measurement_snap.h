#pragma once

// The snap evidence a mark keeps after the server placed it on the drawing,
// in the form the shared reader of "snap" reads back.

#include "app/services/api/pdf_pages_api.h"

#include <string>
#include <vector>

namespace quillory {

struct AnnotationSnapRecord {
    std::string source;
    std::vector<SnapKind> kinds;
    std::vector<SnappedMeasurementEdge> edges;

    // Source "vector", the points' kinds and the edges as they are.
    static AnnotationSnapRecord fromMeasurement(const SnappedMeasurement& measurement);
    // {"source", "kinds", "edges"}; an edge writes "confirmation" only when it has one.
    vondi::Json toMetadataValue() const;
};

}  // namespace quillory

#pragma once

// Takeoff signals the assessment holders raise: the measurement counter that
// measurement views watch, and the shapes the agent asked a drawing page to
// show.

#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Kept for the container's life; only a change of the value means anything.
extern const engine::CounterProvider measurementsVersionProvider;

// Bumps the measurement counter, so measurement views refetch.
void notifyMeasurementsChanged(const engine::Ref& ref);

// Shapes the agent asked to show on one page of a drawing.
struct PdfShownShapes {
    std::string fileUid;
    // 1-based.
    std::int64_t pageNum = 1;
    // As the agent sent them.
    std::vector<vondi::Json> shapes;
};

// Keyed by assessment id: the latest request, or none. Kept.
extern const engine::StateProviderFamily<std::optional<PdfShownShapes>, std::string> pdfShownShapesRequestProvider;

}  // namespace quillory

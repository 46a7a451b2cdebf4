#pragma once

// What the CAD page posts to its handler, read as data (no widget needed).

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>

namespace quillory {

// The sheet a "cad-viewer-sheet" message reports: "page" truncated toward
// zero; none for any other message, or a "page" that is no number in range.
std::optional<int64_t> cadReportedSheet(const vondi::Json& message);

}  // namespace quillory

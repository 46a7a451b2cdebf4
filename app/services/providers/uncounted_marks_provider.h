#pragma once

// The marks of an assessment that count into no line item yet.

#include "app/services/api/mark_filing_api.h"
#include "engine/state/state.h"

#include <string>
#include <vector>

namespace quillory {

// Keyed by assessment id; follows the measurement and line-item counters and
// is dropped when unwatched.
extern const engine::FutureProviderFamily<std::vector<UncountedMark>, std::string> uncountedMarksProvider;

}  // namespace quillory

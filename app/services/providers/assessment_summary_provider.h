#pragma once

// An assessment's summary as the detail screens show it.

#include "app/services/api/assessment_summary.h"
#include "engine/state/state.h"

#include <optional>
#include <string>

namespace quillory {

// Keyed by assessment id; none when the server has no summary. Kept until
// invalidated; a new HTTP client fetches it again.
extern const engine::FutureProviderFamily<std::optional<AssessmentSummaryResponse>, std::string>
    assessmentSummaryProvider;

}  // namespace quillory

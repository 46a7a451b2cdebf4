#pragma once

// The signal that an assessment's reports changed. Report lists watch the
// counter and load again; nothing else of the report screens lives here yet.

#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

namespace quillory {

// Kept for the container's life; only a change of the value means anything.
extern const engine::CounterProvider reportsVersionProvider;

// Bumps the reports counter, so the report lists of the assessment load
// again (their failures are their own and only logged). Never fails.
void notifyReportsChanged(const engine::Ref& ref, const vondi::Assessment& assessment);

}  // namespace quillory

#pragma once

// The signal that reports changed: watchers of the counter fetch again.

#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

namespace quillory {

// Kept for the container's life; only a change of the value means anything.
extern const engine::CounterProvider reportsVersionProvider;

// Reloads the assessment's reports into the shared list without waiting (a
// failure is only logged) and bumps the counter at once. Never fails.
void notifyReportsChanged(const engine::Ref& ref, const vondi::Assessment& assessment);

}  // namespace quillory

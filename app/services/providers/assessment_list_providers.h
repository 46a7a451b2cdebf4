#pragma once

// Lists of the signed-in user's assessments.

#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"

#include <vector>

namespace quillory {

// Every assessment of the user, newest first; disposed when unwatched.
extern const engine::FutureProvider<std::vector<vondi::AssessmentPtr>> allAssessmentsProvider;

}  // namespace quillory

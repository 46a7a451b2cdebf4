#pragma once

// An assessment's files and images.

#include "app/services/api/assessment_files_api.h"
#include "engine/state/providers.h"

#include <string>

namespace quillory {

// Keyed by assessment id.
extern const engine::FutureProviderFamily<AssessmentFilesData, std::string> assessmentFilesProvider;

}  // namespace quillory

#include "app/services/providers/assessment_files_providers.h"

namespace quillory {

// Stand-in until the files are fetched from the backend.
const engine::FutureProviderFamily<AssessmentFilesData, std::string> assessmentFilesProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentFilesProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<AssessmentFilesData> { co_return AssessmentFilesData{}; })
        .autoDispose();

}  // namespace quillory

#include "app/services/providers/assessment_list_providers.h"

namespace quillory {

// Stand-in until the list is fetched from the backend.
const engine::FutureProvider<std::vector<vondi::AssessmentPtr>> allAssessmentsProvider =
    engine::futureProvider("allAssessmentsProvider",
                           [](engine::Ref&) -> engine::Future<std::vector<vondi::AssessmentPtr>> {
                               co_return std::vector<vondi::AssessmentPtr>{};
                           })
        .autoDispose();

}  // namespace quillory

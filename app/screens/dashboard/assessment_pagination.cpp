#include "app/screens/dashboard/assessment_pagination.h"

namespace quillory {

void AssessmentPagination::reset() { setState(1); }

void AssessmentPagination::setPage(std::int64_t page) {
    if (page > 0) setState(page);
}

const engine::NotifierProvider<AssessmentPagination> assessmentPaginationProvider =
    engine::notifierProvider<AssessmentPagination>("assessmentPaginationProvider").autoDispose();

}  // namespace quillory

#pragma once

// The page the dashboard shows of the user's own assessments: starts at 1,
// dropped when no screen watches it.

#include "engine/state/providers.h"

#include <cstdint>

namespace quillory {

class AssessmentPagination : public engine::Notifier<std::int64_t> {
public:
    void reset();
    // Ignored unless page is above 0.
    void setPage(std::int64_t page);

protected:
    std::int64_t build() override { return 1; }
};

extern const engine::NotifierProvider<AssessmentPagination> assessmentPaginationProvider;

}  // namespace quillory

#pragma once

// Which of the user's assessments the dashboard lists: the type and status
// filters with their labels, the search over name, kind and id, and the one
// page of 50 shown. No widget here, so the filter runs on every keystroke
// without touching GTK.

#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

inline constexpr std::int64_t kDashboardPageSize = 50;

enum class DashboardStatusGroup { all, notStarted, processing, completed, failed, archived };

// The six groups in menu order with their labels.
const std::vector<std::pair<DashboardStatusGroup, std::string>>& dashboardStatusOptions();
// None ("All types") first, then the three kinds the dashboard offers.
const std::vector<std::pair<std::optional<vondi::AssessmentType::Value>, std::string>>& dashboardTypeOptions();

// Whether a status (none counts as not started) belongs to group; every status belongs to all.
bool dashboardStatusInGroup(std::optional<vondi::ProcessingStatus> status, DashboardStatusGroup group);

struct DashboardFilters {
    std::optional<vondi::AssessmentType::Value> type;
    DashboardStatusGroup status = DashboardStatusGroup::all;
    std::string query;
};

// The assessments that pass, in their order. The query matches, lower-cased,
// inside the display name, the kind's display name or the id.
std::vector<vondi::AssessmentPtr> filterDashboardAssessments(const std::vector<vondi::AssessmentPtr>& assessments,
                                                             const DashboardFilters& filters);

struct DashboardPageSlice {
    std::vector<vondi::AssessmentPtr> items;
    std::int64_t page = 1;       // the page shown: the asked one, clamped to 1...pageCount
    std::int64_t pageCount = 1;  // ceil(count / 50), at least 1
};
DashboardPageSlice dashboardPageOf(const std::vector<vondi::AssessmentPtr>& passing, std::int64_t page);

}  // namespace quillory

#include "app/screens/dashboard/dashboard_assessment_filter.h"

#include "app/screens/assessments/assessment_display.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"

#include <algorithm>
#include <initializer_list>

namespace quillory {

using vondi::AssessmentPtr;
using vondi::AssessmentType;
using vondi::ProcessingStatus;

const std::vector<std::pair<DashboardStatusGroup, std::string>>& dashboardStatusOptions() {
    static const std::vector<std::pair<DashboardStatusGroup, std::string>> options = {
        {DashboardStatusGroup::all, "All Status"},        {DashboardStatusGroup::notStarted, "Not Started"},
        {DashboardStatusGroup::processing, "Processing"}, {DashboardStatusGroup::completed, "Completed"},
        {DashboardStatusGroup::failed, "Failed"},         {DashboardStatusGroup::archived, "Archived"},
    };
    return options;
}

const std::vector<std::pair<std::optional<AssessmentType::Value>, std::string>>& dashboardTypeOptions() {
    static const std::vector<std::pair<std::optional<AssessmentType::Value>, std::string>> options = {
        {std::nullopt, "All types"},
        {AssessmentType::basicAssessment, "Rapid"},
        {AssessmentType::damageAssessment, "Damage & Maintenance"},
        {AssessmentType::tenderAssessment, "Tender"},
    };
    return options;
}

bool dashboardStatusInGroup(std::optional<ProcessingStatus> status, DashboardStatusGroup group) {
    const ProcessingStatus s = status.value_or(ProcessingStatus::notStarted);
    auto oneOf = [&](std::initializer_list<ProcessingStatus::Value> values) {
        return std::find(values.begin(), values.end(), static_cast<ProcessingStatus::Value>(s)) != values.end();
    };
    switch (group) {
    case DashboardStatusGroup::all: return true;
    case DashboardStatusGroup::notStarted: return oneOf({ProcessingStatus::notStarted, ProcessingStatus::draft});
    case DashboardStatusGroup::processing:
        return oneOf({ProcessingStatus::inProgress, ProcessingStatus::queued, ProcessingStatus::inPreProcessing,
                      ProcessingStatus::indexing, ProcessingStatus::preprocessed});
    case DashboardStatusGroup::completed:
        return oneOf({ProcessingStatus::succeeded, ProcessingStatus::itemExisted, ProcessingStatus::published});
    case DashboardStatusGroup::failed: return oneOf({ProcessingStatus::errored});
    case DashboardStatusGroup::archived: return oneOf({ProcessingStatus::archived});
    }
    return false;
}

std::vector<AssessmentPtr> filterDashboardAssessments(const std::vector<AssessmentPtr>& assessments,
                                                      const DashboardFilters& filters) {
    const std::string query = vondi::lowerCaseForMatching(filters.query);
    auto contains = [&](std::string_view text) {
        return vondi::lowerCaseForMatching(text).find(query) != std::string::npos;
    };
    std::vector<AssessmentPtr> out;
    for (const AssessmentPtr& assessment : assessments) {
        if (!assessment) continue;
        if (filters.type && AssessmentType::fromString(assessment->category) != *filters.type) continue;
        if (!dashboardStatusInGroup(assessment->status, filters.status)) continue;
        if (!query.empty() && !contains(AssessmentDisplayExt::displayName(*assessment)) &&
            !contains(AssessmentDisplayExt::displayDamageType(*assessment)) && !contains(assessment->id)) {
            continue;
        }
        out.push_back(assessment);
    }
    return out;
}

DashboardPageSlice dashboardPageOf(const std::vector<AssessmentPtr>& passing, std::int64_t page) {
    DashboardPageSlice slice;
    slice.pageCount = vondi::entityPageCount(static_cast<std::int64_t>(passing.size()), kDashboardPageSize);
    slice.page = vondi::entityClampedPage(page, slice.pageCount);
    slice.items = vondi::entityPageItems(passing, slice.page, kDashboardPageSize);
    return slice;
}

}  // namespace quillory

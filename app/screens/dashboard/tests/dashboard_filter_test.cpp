// The dashboard's filter and paging rules, without a widget.
#include "app/screens/dashboard/assessment_pagination.h"
#include "app/screens/dashboard/dashboard_assessment_filter.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/event.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using vondi::AssessmentPtr;
using vondi::AssessmentType;
using vondi::ProcessingStatus;

AssessmentPtr make(std::string id, std::optional<std::string> name, std::optional<std::string> category,
                   std::optional<ProcessingStatus> status) {
    auto a = std::make_shared<vondi::Assessment>();
    a->id = std::move(id);
    a->name = std::move(name);
    a->category = std::move(category);
    a->status = status;
    return a;
}

std::vector<std::string> ids(const std::vector<AssessmentPtr>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a->id);
    return out;
}

TEST(DashboardFilter, TypeStatusGroupsAndSearchTogether) {
    auto claimed = make("c-1", std::nullopt, "DAMAGEASSESSMENT", ProcessingStatus::queued);
    claimed->event = std::make_shared<vondi::Event>();
    claimed->event->name = "Storm claim";
    const std::vector<AssessmentPtr> all = {
        make("a-1", "Kitchen", "BASICASSESSMENT", std::nullopt),
        make("a-2", "Roof", "DAMAGEASSESSMENT", ProcessingStatus::draft),
        make("x-ABC-1", "Office", "TENDERASSESSMENT", ProcessingStatus::succeeded),
        make("a-4", "Old", "TENDERASSESSMENT", ProcessingStatus::archived),
        make("a-5", "Stopped", "BASICASSESSMENT", ProcessingStatus::cancelled),
        make("a-6", "Broken", std::nullopt,
             ProcessingStatus::errored),
        claimed,
        make("a-8", "Signed off", "DAMAGEASSESSMENT", ProcessingStatus::published),
    };
    using G = DashboardStatusGroup;
    struct Case {
        const char* what;
        DashboardFilters filters;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"all status lists archived and cancelled ones",
         {},
         {"a-1", "a-2", "x-ABC-1", "a-4", "a-5", "a-6", "c-1", "a-8"}},
        {"no status counts as not started, beside draft", {.status = G::notStarted}, {"a-1", "a-2"}},
        {"processing", {.status = G::processing}, {"c-1"}},
        {"completed", {.status = G::completed}, {"x-ABC-1", "a-8"}},
        {"failed", {.status = G::failed}, {"a-6"}},
        {"archived only", {.status = G::archived}, {"a-4"}},
        {"type tender", {.type = AssessmentType::tenderAssessment}, {"x-ABC-1", "a-4"}},
        {"a missing category reads as damage",
         {.type = AssessmentType::damageAssessment},
         {"a-2", "a-6", "c-1", "a-8"}},
        {"type and group together", {.type = AssessmentType::tenderAssessment, .status = G::archived}, {"a-4"}},
        {"the id, any case", {.query = "abc"}, {"x-ABC-1"}},
        {"the kind's display name", {.query = "tender"}, {"x-ABC-1", "a-4"}},
        {"the claim's name stands in for a missing name", {.query = "STORM"}, {"c-1"}},
        {"the fallback name", {.query = "unnamed"}, {}},
        {"nothing matches", {.query = "zzz"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(filterDashboardAssessments(all, c.filters)), c.expected);
    }
    // No group but all holds a cancelled one.
    for (const auto& [group, label] : dashboardStatusOptions()) {
        if (group != G::all) EXPECT_FALSE(dashboardStatusInGroup(ProcessingStatus::cancelled, group)) << label;
    }
}

TEST(DashboardFilter, PagesOfFiftyClampTheAskedPage) {
    std::vector<AssessmentPtr> many;
    for (int i = 0; i < 51; ++i) many.push_back(make("a-" + std::to_string(i), "A", "BASICASSESSMENT", std::nullopt));
    struct Case {
        std::size_t count;
        std::int64_t asked;
        std::int64_t page, pages;
        std::size_t items;
    };
    for (const Case& c : std::vector<Case>{{51, 1, 1, 2, 50}, {51, 2, 2, 2, 1}, {51, 9, 2, 2, 1}, {30, 2, 1, 1, 30},
                                           {50, 2, 1, 1, 50}, {0, 3, 1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items, page " << c.asked);
        std::vector<AssessmentPtr> list(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(c.count));
        const auto slice = dashboardPageOf(list, c.asked);
        EXPECT_EQ(slice.page, c.page);
        EXPECT_EQ(slice.pageCount, c.pages);
        EXPECT_EQ(slice.items.size(), c.items);
    }
}

TEST(DashboardFilter, PaginationTakesOnlyPagesAboveZero) {
    engine::ProviderContainer container;
    auto kept = container.listen(assessmentPaginationProvider, [](const std::int64_t&) {});
    auto pagination = container.read(assessmentPaginationProvider.notifier());
    EXPECT_EQ(container.read(assessmentPaginationProvider), 1);
    pagination->setPage(3);
    EXPECT_EQ(container.read(assessmentPaginationProvider), 3);
    pagination->setPage(0);
    pagination->setPage(-2);
    EXPECT_EQ(container.read(assessmentPaginationProvider), 3);
    pagination->reset();
    EXPECT_EQ(container.read(assessmentPaginationProvider), 1);
}

}  // namespace
}  // namespace quillory

// The snapshots dialog's counts, paging, dates, delete question and routes.

#include "app/screens/assessments/widgets/snapshots_texts.h"

#include <gtest/gtest.h>

namespace quillory::snapshots {
namespace {

TEST(SnapshotTexts, CountAndPaging) {
    const struct {
        std::int64_t total;
        int page;
        std::size_t rows;
        bool loading;
        const char* count;
        bool paging;
        const char* pageLine;
    } cases[] = {
        {5, 0, 5, true, "Loading...", false, "Page 1 of 1"},
        {0, 0, 0, false, "0 snapshots", false, "Page 1 of 1"},
        {1, 0, 1, false, "1 snapshot", false, "Page 1 of 1"},
        {10, 0, 10, false, "10 snapshots", false, "Page 1 of 1"},
        {11, 0, 10, false, "1\u201310 of 11 snapshots", true, "Page 1 of 2"},
        {11, 1, 1, false, "11\u201311 of 11 snapshots", true, "Page 2 of 2"},
        {25, 2, 5, false, "21\u201325 of 25 snapshots", true, "Page 3 of 3"},
        // A total no page count can hold: the count stops at the largest int.
        {INT64_MAX, 0, 10, false, "1\u201310 of 9223372036854775807 snapshots", true, "Page 1 of 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(countText(c.total, c.page, c.rows, c.loading), c.count);
        EXPECT_EQ(showsPaging(c.total), c.paging);
        EXPECT_EQ(pageText(c.page, c.total), c.pageLine);
    }
}

TEST(SnapshotTexts, APageThatEmptiesGoesBackOne) {
    EXPECT_EQ(pageAfterDelete(1, 1), 0);  // the only one on page 2
    EXPECT_EQ(pageAfterDelete(1, 3), 1);  // one of several on page 2
    EXPECT_EQ(pageAfterDelete(0, 1), 0);  // the only one on page 1
}

TEST(SnapshotTexts, NamesDatesAndTheDeleteQuestion) {
    EXPECT_EQ(displayName("Before roof"), "Before roof");
    EXPECT_EQ(displayName(std::nullopt), "Snapshot");
    EXPECT_EQ(dateText(vondi::DateTime::parse("2026-03-05T15:07:00")), "Mar 5, 2026 3:07 PM");
    EXPECT_EQ(dateText(vondi::DateTime::parse("2026-12-31T00:05:00")), "Dec 31, 2026 12:05 AM");
    EXPECT_EQ(dateText(vondi::DateTime::parse("2026-01-01T12:00:00")), "Jan 1, 2026 12:00 PM");
    EXPECT_EQ(dateText(std::nullopt), "Unknown date");
    EXPECT_EQ(deleteQuestion("v1"),
              "Delete \"v1\"? The assessment itself is not affected, but this snapshot can no longer be restored from.");
    EXPECT_EQ(deleteQuestion(std::nullopt),
              "Delete this snapshot? The assessment itself is not affected, but this snapshot can no longer be restored "
              "from.");
}

TEST(SnapshotTexts, RoutesFollowTheCategoryAndEncodeTheId) {
    const struct {
        const char* id;
        std::optional<std::string> category;
        std::optional<std::string> fallback;
        const char* route;
    } cases[] = {
        {"s1", "TENDERASSESSMENT", std::nullopt, "/assessments/tender/s1"},
        {"s1", "DAMAGEASSESSMENT", "TENDERASSESSMENT", "/assessments/s1"},
        {"s1", std::nullopt, "TENDERASSESSMENT", "/assessments/tender/s1"},
        {"s1", std::nullopt, std::nullopt, "/assessments/s1"},
        {"../a b?x", std::nullopt, std::nullopt, "/assessments/..%2Fa%20b%3Fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(route(c.id, c.category, c.fallback), c.route);
    }
}

}  // namespace
}  // namespace quillory::snapshots

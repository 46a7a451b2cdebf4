#include "vondi_common/widgets/entity_list/entity_list_rules.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"

#include "engine/state/container.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using vondi::EntityListScope;
using vondi::EntityViewMode;

std::vector<int> numbers(int count) {
    std::vector<int> list(count);
    std::iota(list.begin(), list.end(), 1);
    return list;
}

TEST(EntityPageItemsTest, PagesAreCountedAndOutOfRangePagesClamp) {
    struct Case {
        int count;
        std::int64_t page;
        std::int64_t size;
        std::int64_t pageCount;
        std::vector<int> items;
    };
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    for (const Case& c : {Case{0, 1, 50, 1, {}}, Case{0, 7, 50, 1, {}}, Case{51, 2, 50, 2, {51}},
                          Case{5, 0, 2, 3, {1, 2}}, Case{5, -5, 2, 3, {1, 2}}, Case{5, INT_MAX, 2, 3, {5}},
                          Case{5, top, 2, 3, {5}}, Case{5, bottom, 2, 3, {1, 2}}, Case{5, 2, top, 1, {1, 2, 3, 4, 5}},
                          Case{4, 2, 2, 2, {3, 4}}, Case{3, 1, 0, 3, {1}}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items, page " << c.page << " of size " << c.size);
        EXPECT_EQ(vondi::entityPageCount(c.count, c.size), c.pageCount);
        EXPECT_EQ(vondi::entityPageItems(numbers(c.count), c.page, c.size), c.items);
    }
    EXPECT_EQ(vondi::entityPageCount(top, 1), top);
    EXPECT_EQ(vondi::entityPageCount(top, 2), top / 2 + 1);
}

TEST(EntityPageWindowTest, FiveNumbersAroundThePageWithTheEndsAndGaps) {
    struct Case {
        std::int64_t page;
        std::int64_t pageCount;
        std::vector<std::int64_t> entries;  // 0 is a gap
    };
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    for (const Case& c : {Case{1, 10, {1, 2, 3, 4, 5, 0, 10}}, Case{6, 10, {1, 0, 4, 5, 6, 7, 8, 0, 10}},
                          Case{10, 10, {1, 0, 6, 7, 8, 9, 10}}, Case{3, 6, {1, 2, 3, 4, 5, 6}},
                          Case{4, 6, {1, 2, 3, 4, 5, 6}}, Case{2, 3, {1, 2, 3}}, Case{1, 1, {1}},
                          Case{0, 0, {1}}, Case{99, 7, {1, 0, 3, 4, 5, 6, 7}},
                          Case{top, top, {1, 0, top - 4, top - 3, top - 2, top - 1, top}}}) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.pageCount);
        std::vector<std::int64_t> pages;
        for (const auto& entry : vondi::entityPageWindow(c.page, c.pageCount)) pages.push_back(entry.page);
        EXPECT_EQ(pages, c.entries);
    }
}

TEST(EntityGridMetricsTest, ColumnsAndCardWidthOnEitherSideOfTheNarrowLimit) {
    struct Case {
        double width;
        int columns;
        double cardWidth;
    };
    for (const Case& c : {Case{699, 2, 344.5}, Case{700, 2, 342}, Case{2000, 6, (2000 - 5 * 16) / 6.0},
                          Case{300, 1, 300}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.width);
        const auto metrics = vondi::entityGridMetrics(c.width);
        EXPECT_EQ(metrics.columns, c.columns);
        EXPECT_DOUBLE_EQ(metrics.cardWidth, c.cardWidth);
    }
}

TEST(EntityViewModeTest, NarrowWindowsListWiderOnesTheStoredPickElseGridFromDesktop) {
    struct Case {
        int width;
        std::optional<EntityViewMode> stored;
        EntityViewMode shown;
    };
    for (const Case& c : {Case{767, std::nullopt, EntityViewMode::list}, Case{767, EntityViewMode::grid, EntityViewMode::list},
                          Case{768, std::nullopt, EntityViewMode::list}, Case{768, EntityViewMode::grid, EntityViewMode::grid},
                          Case{1024, std::nullopt, EntityViewMode::grid}, Case{1024, EntityViewMode::list, EntityViewMode::list}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(vondi::entityViewModeFor(c.width, c.stored), c.shown);
    }
}

TEST(EntityListStateTest, PicksAreKeptPerKeyAndWatchedAtEveryWidth) {
    engine::ProviderContainer container;
    int narrowBuilds = 0;
    const auto narrow = engine::provider("narrowMode", [&narrowBuilds](engine::Ref& ref) {
        ++narrowBuilds;
        return vondi::watchEntityViewMode(ref, "assessments", 767);
    });
    const auto wide = engine::provider(
        "wideMode", [](engine::Ref& ref) { return vondi::watchEntityViewMode(ref, "assessments", 1280); });
    const auto other = engine::provider(
        "otherMode", [](engine::Ref& ref) { return vondi::watchEntityViewMode(ref, "tickets", 1280); });
    EXPECT_EQ(container.read(narrow), EntityViewMode::list);
    EXPECT_EQ(container.read(wide), EntityViewMode::grid);
    container.read(vondi::entityViewModeProvider("assessments").notifier())->setState(EntityViewMode::list);
    EXPECT_EQ(container.read(wide), EntityViewMode::list);
    EXPECT_EQ(container.read(other), EntityViewMode::grid);
    EXPECT_EQ(container.read(narrow), EntityViewMode::list);
    // Even where the pick does not show, the list hears of it.
    EXPECT_EQ(narrowBuilds, 2);
}

TEST(EntityListStateTest, TeamScopeOnlyWhileTeamRecordsAreOffered) {
    engine::ProviderContainer container;
    bool offered = false;
    auto scope = [&] {
        const auto shown = engine::provider(
            "shownScope", [offered](engine::Ref& ref) { return vondi::watchEntityListScope(ref, "assessments", offered); });
        return container.read(shown);
    };
    EXPECT_EQ(container.read(vondi::entityListScopeProvider("assessments")), EntityListScope::mine);
    container.read(vondi::entityListScopeProvider("assessments").notifier())->setState(EntityListScope::team);
    EXPECT_EQ(scope(), EntityListScope::mine);
    offered = true;
    EXPECT_EQ(scope(), EntityListScope::team);
}

}  // namespace

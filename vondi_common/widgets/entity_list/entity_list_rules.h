#pragma once

// The rules of the entity-list kit that need no widget: which slice of a list
// a page shows, which page numbers the page bar offers, how a grid splits its
// width, and which view mode and scope a list shows.

#include <cstdint>
#include <optional>
#include <vector>

namespace vondi {

enum class EntityViewMode { list, grid };
enum class EntityListScope { mine, team };

// The page count of count items at size per page: 1 for none.
std::int64_t entityPageCount(std::int64_t count, std::int64_t size);
// page clamped to 1...pageCount.
std::int64_t entityClampedPage(std::int64_t page, std::int64_t pageCount);

// The items page shows at size per page; any page number is clamped, so an
// out-of-range page shows the first or the last page.
template <typename T>
std::vector<T> entityPageItems(const std::vector<T>& list, std::int64_t page, std::int64_t size) {
    if (size < 1) size = 1;
    const auto count = static_cast<std::int64_t>(list.size());
    const std::int64_t current = entityClampedPage(page, entityPageCount(count, size));
    // current <= ceil(count / size), so the skip is at most count + size - 1.
    const std::int64_t skip = (current - 1) * size;
    if (skip >= count) return {};
    const std::int64_t take = count - skip < size ? count - skip : size;
    return std::vector<T>(list.begin() + skip, list.begin() + skip + take);
}

// One entry of the page bar: a page number, or a gap ("...").
struct EntityPageEntry {
    std::int64_t page = 0;  // 0 for a gap
    bool operator==(const EntityPageEntry&) const = default;
};
// Every page up to five; beyond, a window of five around page with the first
// and the last page outside it and a gap where pages are left out.
std::vector<EntityPageEntry> entityPageWindow(std::int64_t page, std::int64_t pageCount);

struct EntityGridMetrics {
    int columns = 1;
    double cardWidth = 0;
    int gap = 0;
};
// Narrow grids (below 700 px) take up to two columns of at least 160 px, 10 px
// apart; wider ones up to six of at least 320 px, 16 px apart.
EntityGridMetrics entityGridMetrics(double width);

// The kit's breakpoints over the window width: a phone below 768 px, a
// desktop from 1024 px.
inline bool isEntityListPhoneWidth(double windowWidth) { return windowWidth < 768; }
inline bool isEntityListDesktopWidth(double windowWidth) { return windowWidth >= 1024; }

// The mode a list shows at a window width: list below 768 px, else the stored
// choice, else grid from 1024 px.
EntityViewMode entityViewModeFor(int windowWidth, std::optional<EntityViewMode> stored);
// Team records only while they are offered.
EntityListScope entityListScopeFor(EntityListScope stored, bool teamAvailable);

}  // namespace vondi

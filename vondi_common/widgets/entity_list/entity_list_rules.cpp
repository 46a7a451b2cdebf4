#include "vondi_common/widgets/entity_list/entity_list_rules.h"

#include <algorithm>
#include <cmath>

namespace vondi {

std::int64_t entityPageCount(std::int64_t count, std::int64_t size) {
    if (size < 1) size = 1;
    if (count <= 0) return 1;
    // Written without count + size - 1, which overflows near the top.
    return count / size + (count % size != 0 ? 1 : 0);
}

std::int64_t entityClampedPage(std::int64_t page, std::int64_t pageCount) {
    return std::clamp<std::int64_t>(page, 1, std::max<std::int64_t>(pageCount, 1));
}

std::vector<EntityPageEntry> entityPageWindow(std::int64_t page, std::int64_t pageCount) {
    std::vector<EntityPageEntry> entries;
    if (pageCount < 1) pageCount = 1;
    page = entityClampedPage(page, pageCount);
    if (pageCount <= 5) {
        for (std::int64_t p = 1; p <= pageCount; ++p) entries.push_back({p});
        return entries;
    }
    // Every sum stays within 1...pageCount, so the top page number overflows nothing.
    std::int64_t start = std::max<std::int64_t>(1, page - 2);
    const std::int64_t end = pageCount - start < 4 ? pageCount : start + 4;
    if (end - start < 4) start = std::max<std::int64_t>(1, end - 4);
    if (start > 1) {
        entries.push_back({1});
        if (start > 2) entries.push_back({0});
    }
    for (std::int64_t offset = 0; offset <= end - start; ++offset) entries.push_back({start + offset});
    if (end < pageCount) {
        if (end < pageCount - 1) entries.push_back({0});
        entries.push_back({pageCount});
    }
    return entries;
}

EntityGridMetrics entityGridMetrics(double width) {
    const bool narrow = width < 700;
    const int gap = narrow ? 10 : 16;
    const int minCard = narrow ? 160 : 320;
    const int maxColumns = narrow ? 2 : 6;
    if (!(width > 0) || !std::isfinite(width)) width = 0;
    // Clamped as a double: a huge width does not fit an int.
    const double fit = std::clamp(std::floor((width + gap) / (minCard + gap)), 1.0, double(maxColumns));
    const int columns = static_cast<int>(fit);
    return {columns, (width - (columns - 1) * gap) / columns, gap};
}

EntityViewMode entityViewModeFor(int windowWidth, std::optional<EntityViewMode> stored) {
    if (isEntityListPhoneWidth(windowWidth)) return EntityViewMode::list;
    if (stored) return *stored;
    return isEntityListDesktopWidth(windowWidth) ? EntityViewMode::grid : EntityViewMode::list;
}

EntityListScope entityListScopeFor(EntityListScope stored, bool teamAvailable) {
    return teamAvailable ? stored : EntityListScope::mine;
}

}  // namespace vondi

// The dashboard's figure replies and the list rules: a reply is read or
// refused with a record failure, never a crash; every card text says what its
// figures say; no page number or count overflows a page or the page bar.

#include "app/screens/dashboard/widgets/components/stats_figures.h"
#include "app/services/providers/dashboard_figures.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using fuzzing::require;

namespace {

std::int64_t word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && at + i < size; ++i) bits |= std::uint64_t{data[at + i]} << (8 * i);
    std::int64_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void checkCards(const std::vector<quillory::StatsCardFigures>& cards, const std::string& input) {
    require(cards.size() == 4, "not four cards", input);
    for (const auto& card : cards) {
        require(!card.value.empty() && !card.title.empty(), "a card without its figure", input);
        if (card.changeText) require(card.subtitle == *card.changeText + " from last month", "subtitle", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vondi::Json parsed;
    bool isJson = true;
    try {
        parsed = vondi::Json::parse(text);
    } catch (const vondi::Json::exception&) {
        isJson = false;  // not JSON: nothing for the readers
    }
    if (isJson) {
        const vondi::Json& json = parsed;
        quillory::DashboardStats stats;
        quillory::DashboardWorkingHours hours;
        bool haveStats = false;
        bool haveHours = false;
        fuzzing::guarded("stats", [&] {
            stats = quillory::DashboardStats::fromJson(json);
            haveStats = true;
        });
        fuzzing::guarded("hours", [&] {
            hours = quillory::DashboardWorkingHours::fromJson(json);
            haveHours = true;
        });
        if (haveStats) {
            for (auto load : {quillory::FigureLoad::loading, quillory::FigureLoad::failed}) {
                checkCards(quillory::dashboardStatsCards(stats, load, {}), text);
            }
        }
        if (haveHours) checkCards(quillory::dashboardStatsCards(stats, quillory::FigureLoad::ready, hours), text);
    }

    // Any 64-bit patterns as counts, pages and sizes.
    const std::int64_t count = word(data, size, 0);
    const std::int64_t page = word(data, size, 8);
    const std::int64_t perPage = word(data, size, 16);
    const std::int64_t pages = vondi::entityPageCount(count, perPage);
    require(pages >= 1, "no page", text);
    const std::int64_t shown = vondi::entityClampedPage(page, pages);
    require(shown >= 1 && shown <= pages, "page outside its range", text);
    const auto window = vondi::entityPageWindow(page, pages);
    require(!window.empty() && window.size() <= 9, "page bar size", text);
    std::int64_t last = 0;
    for (const auto& entry : window) {
        if (entry.page == 0) continue;
        require(entry.page > last && entry.page <= pages, "page bar order", text);
        last = entry.page;
    }
    std::vector<int> small(static_cast<std::size_t>(static_cast<std::uint64_t>(count) % 300));
    const auto items = vondi::entityPageItems(small, page, perPage);
    require(items.size() <= small.size(), "page longer than its list", text);
    const auto change = quillory::countChangeText(count, page);
    require(change[0] == (count >= page ? '+' : '-'), "change sign", text);
    (void)vondi::entityGridMetrics(static_cast<double>(perPage));
    return 0;
}

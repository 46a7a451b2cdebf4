// The functions every line-item view calls on each rebuild, over a generated
// tree of 10,110 items: groups three levels deep (10 × 10 × 10) with nine
// leaves under each innermost group, shuffled order keys, every leaf
// depending on a copy of an earlier one (as a reply nests them), every
// seventh leaf and every fifth dependency carrying a warning.
// Goals on one core: order and outline under 5 ms, a text filter under
// 10 ms, looking up the last item under 1 ms, the current level under 2 ms,
// 10,000 quantity texts under 5 ms.

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

// Times the tree functions behind the line-item views on one generated tree. tree() builds it on
// the first call and hands the same const object to each benchmark, before the timed loop, so
// building it is not part of the figures. The leaves list holds the same pointers as the innermost
// groups, in creation order, so the lookup and quantity runs can reach a leaf without a walk. A
// benchmark must not change an item, since the ones after it would read the change.
struct Tree {
    std::vector<LineItemPtr> roots;
    std::vector<LineItemPtr> leaves;
};

const Tree& tree() {
    static const Tree built = [] {
        Tree t;
        // The fixed seed gives the same tree on every run, so results can be compared. Adding,
        // removing or reordering a random() call shifts the values drawn after it.
        std::mt19937 random(46);
        int n = 0;
        const auto make = [&](const std::string& id, const char* type) {
            auto line = std::make_shared<LineItem>(id);
            line->lineItemType = type;
            line->orderKey = static_cast<std::int64_t>(random() % 1000);
            line->createdAt = vondi::DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000LL + random() % 1'000'000, true);
            // One counter numbers groups and leaves together: the first three lines are Group 0 to
            // Group 2 and the first leaf is Item 3. The counter has already moved on when the
            // description uses it, so Item 3 gets drawing A-104.
            line->name = std::string(type[0] == 'G' ? "Group " : "Item ") + std::to_string(n++);
            line->description = "Supply and install per drawing A-" + std::to_string(100 + n % 50);
            return line;
        };
        for (int a = 0; a < 10; ++a) {
            LineItemPtr top = make("g" + std::to_string(a), "GROUP");
            for (int b = 0; b < 10; ++b) {
                LineItemPtr middle = make(top->id + "-" + std::to_string(b), "GROUP");
                for (int c = 0; c < 10; ++c) {
                    LineItemPtr inner = make(middle->id + "-" + std::to_string(c), "GROUP");
                    for (int d = 0; d < 9; ++d) {
                        LineItemPtr leaf = make(inner->id + "-l" + std::to_string(d), d % 3 ? "MATERIAL" : "LABOUR");
                        leaf->unitPrice = 12.5 + d;
                        leaf->quantity = 1 + d;
                        leaf->unit = d % 2 ? "m2" : "hours";
                        // As a reply carries them: a copy of an earlier item, one level deep.
                        if (!t.leaves.empty()) {
                            // The current leaf joins t.leaves only further down, so it can't be
                            // picked as its own dependency. Clearing the copy's list stops chains
                            // from growing through copies of copies; the original leaf keeps its
                            // own list.
                            auto dependency = std::make_shared<LineItem>(*t.leaves[random() % t.leaves.size()]);
                            dependency->dependencyLineItems.clear();
                            // Set in both cases, so that a warning on the copied leaf doesn't
                            // carry over.
                            dependency->warningMessage = random() % 5 == 0 ? "Rate source missing" : "";
                            leaf->dependencyLineItems = {dependency};
                        }
                        // The size before the push is this leaf's index, so leaves 0, 7, 14 and so
                        // on are marked, 1,286 of the 9,000.
                        if (t.leaves.size() % 7 == 0) leaf->warningMessage = "Check the rate ";
                        t.leaves.push_back(leaf);
                        inner->childLineItems.push_back(leaf);
                    }
                    middle->childLineItems.push_back(inner);
                }
                top->childLineItems.push_back(middle);
            }
            t.roots.push_back(top);
        }
        return t;
    }();
    return built;
}

void BM_SortAndOutline(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const Tree& t = tree();
    for (auto _ : state) {
        std::vector<LineItemPtr> sorted = quillory::sortLineItemsForDisplay(t.roots);
        std::vector<quillory::LineItemOutlineNode> outline = quillory::buildLineItemOutline(t.roots);
        benchmark::DoNotOptimize(sorted);
        benchmark::DoNotOptimize(outline);
    }
}
BENCHMARK(BM_SortAndOutline)->Unit(benchmark::kMillisecond);

void BM_FilterByText(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    const Tree& t = tree();
    // Names are lowercased before the search, so the query must be lowercase too. It matches Item
    // 120 to 129 and 1200 to 1299, except where the number went to a group: 123 is one, and so is
    // 12 itself. That leaves 98 of the 9,000 leaves.
    const std::string query = "item 12";
    for (auto _ : state) {
        std::vector<LineItemPtr> kept = quillory::filterLineItemTree(t.roots, [&](const LineItem& line) {
            return line.name && vondi::lowerCaseForMatching(*line.name).find(query) != std::string::npos;
        });
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_FilterByText)->Unit(benchmark::kMillisecond);

void BM_FindLastItem(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    const Tree& t = tree();
    const std::string id = t.leaves.back()->id;
    for (auto _ : state) benchmark::DoNotOptimize(quillory::LineItemsComponents::findLineItemByUid(t.roots, id));
}
BENCHMARK(BM_FindLastItem)->Unit(benchmark::kMicrosecond);

// Ids in the tree start with g, so "none" equals none of them and the search can't end early on a
// match.
void BM_FindMissingItem(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::LineItemsComponents::findLineItemByUid(t.roots, "none"));
}
BENCHMARK(BM_FindMissingItem)->Unit(benchmark::kMicrosecond);

void BM_CurrentLevel(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    const Tree& t = tree();
    quillory::ExpandedIds expanded;
    // Opens the two outer group levels, 10 + 100 = 110 ids, and leaves the 1,000 innermost groups
    // closed.
    for (const LineItemPtr& top : t.roots) {
        expanded.insert(top->id);
        for (const LineItemPtr& middle : top->childLineItems) expanded.insert(middle->id);
    }
    const quillory::TreeExpandLevels<LineItemPtr> levels = quillory::lineItemTreeLevels(t.roots);
    for (auto _ : state) benchmark::DoNotOptimize(levels.currentLevel(expanded));
}
BENCHMARK(BM_CurrentLevel)->Unit(benchmark::kMicrosecond);

void BM_QuantityTexts(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const Tree& t = tree();
    std::vector<std::pair<std::optional<std::string>, double>> quantities;
    for (int i = 0; i < 10000; ++i) {
        // 10,000 texts over 9,000 leaves wrap round: i = 9000 returns to leaf 0, and adding i
        // still gives a new value, 10234.567 instead of 1234.567.
        const LineItem& leaf = *t.leaves[static_cast<std::size_t>(i) % t.leaves.size()];
        quantities.emplace_back(leaf.unit, *leaf.quantity * 1234.567 + i);
    }
    const quillory::QsFormat format;
    for (auto _ : state) {
        for (const auto& [unit, value] : quantities) benchmark::DoNotOptimize(format.quantity(unit, value));
    }
}
BENCHMARK(BM_QuantityTexts)->Unit(benchmark::kMillisecond);

}  // namespace

// The mark filing card's picker on a generated tree of 10,000 line items
// (100 headings of 9 groups of 10 items, some linked). Goals on one core:
//   rows built     flattening the tree once: under 20 ms
//   per character  the rows filtered for one more typed character: under 4 ms
//
//   build/bench/mark_filing_picker_bench

#include "app/screens/assessments/tender/widgets/mark_filing_card.h"
#include "bench/bench_goal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

vondi::LineItemPtr named(const std::string& id, const std::string& name) {
    auto item = std::make_shared<vondi::LineItem>();
    item->id = id;
    item->name = name;
    return item;
}

// 100 + 900 + 9,000 = 10,000 items.
std::vector<vondi::LineItemPtr> generatedTree(std::set<std::string>& linked) {
    std::vector<vondi::LineItemPtr> top;
    for (int h = 0; h < 100; ++h) {
        auto heading = named("h" + std::to_string(h), "Heading " + std::to_string(h) + " Éléments");
        for (int g = 0; g < 9; ++g) {
            auto group = named(heading->id + "g" + std::to_string(g), "Group " + std::to_string(g) + " of walls");
            for (int i = 0; i < 10; ++i) {
                group->childLineItems.push_back(
                    named(group->id + "i" + std::to_string(i), "Brick veneer item " + std::to_string(i)));
            }
            heading->childLineItems.push_back(group);
        }
        if (h % 10 == 0) linked.insert(heading->id);
        top.push_back(heading);
    }
    return top;
}

void RowsBuilt(benchmark::State& state) {
    quillory::bench::goalMs(state, 20);
    std::set<std::string> linked;
    const auto tree = generatedTree(linked);
    for (auto _ : state) {
        auto rows = quillory::flattenMarkFilingRows(tree, linked);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(RowsBuilt)->Unit(benchmark::kMillisecond);

void FilterPerCharacter(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    std::set<std::string> linked;
    const auto tree = generatedTree(linked);
    const auto rows = quillory::flattenMarkFilingRows(tree, linked);
    const std::string typed = "brick veneer item 7";
    std::size_t length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        auto shown = quillory::markFilingPickerRows(rows, quillory::MarkFilingMode::intoItem, typed.substr(0, length));
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(FilterPerCharacter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

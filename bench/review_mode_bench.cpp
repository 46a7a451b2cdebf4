// Review steps and outline over 10,000 items in groups four levels deep, and
// the approval batch of a 2,000-item group.

#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/screens/assessments/widgets/review_mode/review_outline.h"
#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::LineItem;
using vondi::LineItemPtr;

LineItemPtr line(const std::string& id, const char* type) {
    auto made = std::make_shared<LineItem>(id);
    made->lineItemType = type;
    made->storedCost = 10;
    made->orderKey = static_cast<std::int64_t>(std::hash<std::string>{}(id) % 100000);
    return made;
}

// 10 top-level groups, each with 5 sub-groups, each with 5, each with 4 leaf
// groups of 10 items: 4 levels, 10,000 items.
std::vector<LineItemPtr> estimate() {
    std::vector<LineItemPtr> roots;
    int n = 0;
    for (int a = 0; a < 10; ++a) {
        LineItemPtr g1 = line("g" + std::to_string(a), "GROUP");
        for (int b = 0; b < 5; ++b) {
            LineItemPtr g2 = line(g1->id + "." + std::to_string(b), "GROUP");
            for (int c = 0; c < 5; ++c) {
                LineItemPtr g3 = line(g2->id + "." + std::to_string(c), "GROUP");
                for (int d = 0; d < 4; ++d) {
                    LineItemPtr g4 = line(g3->id + "." + std::to_string(d), "GROUP");
                    for (int i = 0; i < 10; ++i) g4->childLineItems.push_back(line("item" + std::to_string(n++), "MATERIAL"));
                    g3->childLineItems.push_back(g4);
                }
                g2->childLineItems.push_back(g3);
            }
            g1->childLineItems.push_back(g2);
        }
        roots.push_back(g1);
    }
    return roots;
}

void BM_ComputeReviewSteps(benchmark::State& state) {
    const std::vector<LineItemPtr> roots = estimate();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::computeReviewSteps(roots));
}
BENCHMARK(BM_ComputeReviewSteps)->Unit(benchmark::kMillisecond);

// The yardstick: the line-item outline that the steps are made from.
void BM_BuildLineItemOutline(benchmark::State& state) {
    const std::vector<LineItemPtr> roots = estimate();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::buildLineItemOutline(roots));
}
BENCHMARK(BM_BuildLineItemOutline)->Unit(benchmark::kMillisecond);

void BM_ReviewOutlineSpec(benchmark::State& state) {
    const std::vector<LineItemPtr> roots = estimate();
    const quillory::ReviewStepsResult result = quillory::computeReviewSteps(roots);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            quillory::reviewOutlineSpec(std::string("g3.2.1.0"), [](const std::string&) {}, result.outline, result.steps));
    }
}
BENCHMARK(BM_ReviewOutlineSpec)->Unit(benchmark::kMillisecond);

void BM_StepsAndOutlineTogether(benchmark::State& state) {
    const std::vector<LineItemPtr> roots = estimate();
    for (auto _ : state) {
        const quillory::ReviewStepsResult result = quillory::computeReviewSteps(roots);
        benchmark::DoNotOptimize(
            quillory::reviewOutlineSpec(std::string("g3.2.1.0"), [](const std::string&) {}, result.outline, result.steps));
    }
}
BENCHMARK(BM_StepsAndOutlineTogether)->Unit(benchmark::kMillisecond);

void BM_ApproveGroupBatch(benchmark::State& state) {
    LineItemPtr group = line("big", "GROUP");
    for (int i = 0; i < 2000; ++i) group->childLineItems.push_back(line("item" + std::to_string(i), "MATERIAL"));
    for (auto _ : state) {
        std::vector<const LineItem*> differing;
        for (const LineItemPtr& item : quillory::reviewableItemsInGroup(*group)) {
            if (!quillory::isLineItemReviewed(*item)) differing.push_back(item.get());
        }
        benchmark::DoNotOptimize(quillory::reviewBatchEntries(differing, true));
    }
}
BENCHMARK(BM_ApproveGroupBatch)->Unit(benchmark::kMillisecond);

}  // namespace

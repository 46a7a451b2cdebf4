// The measurement update batch of a busy take-off: the pending quantity
// updates of 2,000 line items against 10,000 measurements, beside the
// comparisons they make run alone, and the agent's text of 500 quantity
// updates with their material rows.

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace quillory;

constexpr int lineItemCount = 2000;
constexpr int measurementCount = 10000;

struct Takeoff {
    std::vector<AssessmentMeasurementListItem> measurements;
    std::vector<vondi::LineItemPtr> tree;
    std::set<std::string> skipped;
    // What pendingQuantityChanges compares: backed, unlocked, not skipped.
    std::vector<vondi::LineItemPtr> compared;
};

const Takeoff& takeoff() {
    static const Takeoff built = [] {
        static constexpr const char* units[] = {"m2", "sq m", "M²", "m²"};
        Takeoff t;
        t.measurements.resize(measurementCount);
        for (int i = 0; i < measurementCount; ++i) {
            auto& m = t.measurements[static_cast<std::size_t>(i)];
            m.id = "m" + std::to_string(i);
            m.label = "Floor area " + std::to_string(i);
            m.value = 1.0 + i % 7;
            m.hasValue = i % 13 != 0;
            m.unit = units[i % 4];
            // Five measurements back each line item, one in nine of them a second one too.
            m.lineItemIds = {"li" + std::to_string(i % lineItemCount)};
            if (i % 9 == 0) m.lineItemIds.push_back("li" + std::to_string((i + 7) % lineItemCount));
            if (i % 25 == 1) m.derivedFromIds = {"m" + std::to_string(i - 1)};
        }
        // 200 groups of a parent and nine children, every third child a material row.
        for (int g = 0; g < lineItemCount / 10; ++g) {
            auto parent = std::make_shared<vondi::LineItem>("li" + std::to_string(g * 10));
            for (int c = 0; c < 10; ++c) {
                const int n = g * 10 + c;
                auto item = c == 0 ? parent : std::make_shared<vondi::LineItem>("li" + std::to_string(n));
                item->name = "Line item " + std::to_string(n);
                item->unit = "m2";
                item->quantity = n % 4 == 0 ? std::optional<double>() : std::optional<double>(3.0 + n % 5);
                if (n % 40 == 7) item->isLocked = true;
                if (c > 0 && c % 3 == 0) item->lineItemType = "MATERIAL";
                if (c > 0) parent->childLineItems.push_back(item);
            }
            t.tree.push_back(parent);
        }
        for (int n = 3; n < lineItemCount; n += 100) t.skipped.insert("li" + std::to_string(n));
        for (const auto& item : flattenLineItems(t.tree)) {
            if (item->isLocked.value_or(false) || t.skipped.contains(item->id)) continue;
            for (const auto& m : t.measurements)
                if (lineItemBacksMeasurement(*item, m)) {
                    t.compared.push_back(item);
                    break;
                }
        }
        return t;
    }();
    return built;
}

void comparisonsAlone(benchmark::State& state) {
    const auto& t = takeoff();
    for (auto _ : state)
        for (const auto& item : t.compared) benchmark::DoNotOptimize(lineItemMeasurementComparison(item, t.measurements));
    state.counters["compared"] = static_cast<double>(t.compared.size());
}
BENCHMARK(comparisonsAlone)->Unit(benchmark::kMillisecond);

void pendingOverTwoThousandLineItems(benchmark::State& state) {
    const auto& t = takeoff();
    std::size_t pending = 0;
    for (auto _ : state) {
        const auto changes = pendingQuantityChanges(t.measurements, t.tree, t.skipped);
        pending = changes.size();
        benchmark::DoNotOptimize(changes.data());
    }
    state.counters["pending"] = static_cast<double>(pending);
    quillory::bench::goalWithin(state, "comparisonsAlone", 1.2);
}
BENCHMARK(pendingOverTwoThousandLineItems)->Unit(benchmark::kMillisecond);

void textOfFiveHundredQuantityUpdates(benchmark::State& state) {
    std::vector<MeasurementBatchChange> quantities;
    std::unordered_map<std::string, std::vector<std::string>> rows;
    for (int i = 0; i < 500; ++i) {
        const std::string id = "li" + std::to_string(i);
        quantities.push_back({.kind = MeasurementBatchChangeKind::quantity,
                              .measurementId = "m" + std::to_string(i),
                              .lineItemId = id,
                              .measurementLabel = "Ground floor slab area " + std::to_string(i),
                              .lineItemName = "Concrete slab, 150 mm, reinforced " + std::to_string(i),
                              .currentQuantity = i % 5 == 0 ? std::optional<double>() : std::optional<double>(i * 1.25),
                              .measuredQuantity = 12.5 + i,
                              .unit = "m2"});
        rows[id] = {"Ready-mix concrete " + std::to_string(i), "Mesh SL82 " + std::to_string(i),
                    "Bar chairs " + std::to_string(i)};
    }
    for (auto _ : state) benchmark::DoNotOptimize(describeMeasurementBatchForAgent({}, rows, quantities));
    quillory::bench::goalMs(state, 1.0);
}
BENCHMARK(textOfFiveHundredQuantityUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillory;

static void lineItemAgainstTenThousandMeasurements(benchmark::State& state) {
    static constexpr const char* units[] = {"m", "mm", "lm", "Lin M", "metres"};
    std::vector<AssessmentMeasurementListItem> measurements(10000);
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        auto& m = measurements[i];
        m.id = "m" + std::to_string(i);
        m.label = "Wall " + std::to_string(i);
        m.value = 1.5 + static_cast<double>(i % 7);
        m.hasValue = i % 11 != 0;
        m.unit = units[i % 5];
        // One in ten backs the line item, as a busy takeoff would.
        if (i % 10 == 0) m.lineItemIds = {"li", "other"};
        else m.lineItemIds = {"other"};
        if (i % 50 == 1) m.derivedFromIds = {"m" + std::to_string(i - 1)};
    }
    auto item = std::make_shared<vondi::LineItem>("li");
    item->unit = "m";
    item->quantity = 1000.0;
    for (auto _ : state) benchmark::DoNotOptimize(lineItemMeasurementComparison(item, measurements));
}
BENCHMARK(lineItemAgainstTenThousandMeasurements)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

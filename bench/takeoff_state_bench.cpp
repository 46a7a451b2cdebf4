// 10,000 focus toggles through the notifier on one drawing whose overlay
// holds 5,000 marks (half hidden, half shown one by one), and one calibration
// stage computed from settled inputs.

#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/state/state.h"
#include "vondi_common/models/assessment_file.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quillory;

std::string markId(int i) { return "mark-" + std::to_string(i); }

void BM_ToggleFocus10000(benchmark::State& state) {
    engine::ProviderContainer container;
    const auto member = takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f1"});
    auto notifier = container.read(member.notifier());
    std::set<std::string> hidden, shown;
    for (int i = 0; i < 5000; ++i) (i % 2 ? hidden : shown).insert(markId(i));
    notifier->setState(TakeoffOverlayVisibility{.hiddenOverlayIds = hidden, .shownOverlayIds = shown});
    const std::set<std::string> group = {markId(10), markId(11), markId(12)};
    const std::set<std::string> other = {markId(4000)};
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) notifier->toggleFocus(i % 3 == 0 ? other : group);
        benchmark::DoNotOptimize(container.read(member).focusedOverlayIds.size());
    }
}
BENCHMARK(BM_ToggleFocus10000)->Unit(benchmark::kMillisecond);

void BM_CalibrationStage(benchmark::State& state) {
    using Files = engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>;
    const auto report = engine::AsyncValue<std::optional<vondi::Memory>>::data(std::nullopt);
    const auto rates = engine::AsyncValue<std::int64_t>::data(120).asLoading();
    const auto rules = engine::AsyncValue<std::int64_t>::data(4);
    std::vector<vondi::AssessmentFilePtr> list;
    for (int i = 0; i < 20; ++i) list.push_back(std::make_shared<vondi::AssessmentFile>("file-" + std::to_string(i)));
    const Files files = Files::data(list);
    for (auto _ : state) benchmark::DoNotOptimize(calibrationStageOf(report, rates, rules, files));
}
BENCHMARK(BM_CalibrationStage)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

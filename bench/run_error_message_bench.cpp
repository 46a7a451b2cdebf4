// The run error message on 1 MB error texts (goal: under 5 ms each): "{" and
// quotes without a "}" anywhere, the same with one "}" at the very end (so
// every stretch is searched), and "Failed to " markers before a far colon.
#include "app/screens/assessments/widgets/run_assessment_wording.h"
#include "bench/bench_goal.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kSize = 1 << 20;

std::string repeated(const std::string& unit, const std::string& tail = {}) {
    std::string text;
    text.reserve(kSize + tail.size());
    while (text.size() + unit.size() <= kSize) text += unit;
    return text + tail;
}

void measure(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(quillory::extractRunErrorMessage(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void OpenBracesAndQuotes(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    measure(state, repeated("{\""));
}
void OpenBracesClosedAtTheEnd(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    measure(state, repeated("{\"detail\": ", "}"));
}
void FailedToMarkers(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    measure(state, "Exception: " + repeated("Failed to ", ": x\ny"));
}

}  // namespace

BENCHMARK(OpenBracesAndQuotes)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBracesClosedAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(FailedToMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

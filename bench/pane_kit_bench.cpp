// Formatting the figures of a 10,000-row list, as a pane does on every
// rebuild (goal: under 5 ms for the money texts): amounts of every size and
// sign with cents, then the same values as numbers and as rounded shares.
#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "bench/bench_goal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRows = 10000;

const std::vector<double>& amounts() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(71);
        std::uniform_real_distribution<double> magnitude(0, 9);
        std::vector<double> out;
        out.reserve(kRows);
        for (std::size_t i = 0; i < kRows; ++i) {
            const double value = std::round(std::pow(10.0, magnitude(random)) * 100) / 100;
            out.push_back(i % 7 == 0 ? -value : value);
        }
        return out;
    }();
    return values;
}

void Money10k(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    for (auto _ : state) {
        for (const double amount : amounts()) benchmark::DoNotOptimize(quillory::formatPaneMoney(amount, "NZ$"));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void Numbers10k(benchmark::State& state) {
    for (auto _ : state) {
        for (const double value : amounts()) benchmark::DoNotOptimize(quillory::formatPaneNumber(value));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void Shares10k(benchmark::State& state) {
    for (auto _ : state) {
        for (const double value : amounts()) benchmark::DoNotOptimize(quillory::roundPaneShare(value / 1e9));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

}  // namespace

BENCHMARK(Money10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Numbers10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Shares10k)->Unit(benchmark::kMillisecond);

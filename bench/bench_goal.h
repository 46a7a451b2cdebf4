// The goal of a figure, kept beside the figure so scripts/bench can read it
// from the program's own output (counters named goal_ms, goal_max:<counter>,
// goal_min:<counter>) and mark each figure met or missed.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace quillory::bench {

// One iteration's time (real, or manual where the bench times itself) at most `ms`.
inline void goalMs(benchmark::State& state, double ms) {
    state.counters["goal_ms"] = ms;
}

// One iteration at most `ratio` times one of `benchmark`, a yardstick of
// the same program measured in the same run.
inline void goalWithin(benchmark::State& state, const std::string& benchmark, double ratio) {
    state.counters["goal_within:" + benchmark] = ratio;
}

// The bench's own counter `counter` at most `limit` (a ratio, a frame time, a widget count).
inline void goalAtMost(benchmark::State& state, const std::string& counter, double limit) {
    state.counters["goal_max:" + counter] = limit;
}

// The bench's own counter `counter` at least `limit` (a throughput).
inline void goalAtLeast(benchmark::State& state, const std::string& counter, double limit) {
    state.counters["goal_min:" + counter] = limit;
}

}  // namespace quillory::bench

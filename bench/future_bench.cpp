// Awaiting large values and failing through coroutine levels: an await must
// not copy a value only it holds, and a failure must stay cheap until
// somebody asks for its stack text.
#include "engine/async/future.h"
#include "engine/async/scheduler.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <stdexcept>
#include <vector>

namespace {

// Runs the default main context without blocking until the engine counts no pending task. A task
// still waiting on an uncompleted future would keep this loop spinning, so complete the gate
// before calling it.
void drain() {
    while (engine::pendingTaskCount() > 0) g_main_context_iteration(nullptr, FALSE);
}

engine::Future<std::vector<int>> produce(const std::vector<int>& source) {
    engine::Completer<std::vector<int>> c;
    c.complete(source);  // the copy made here is the producer's, outside the await
    return c.future();
}

engine::Future<std::size_t> awaitTemporary(std::vector<int> value) {
    engine::Completer<std::vector<int>> c;
    auto f = c.future();
    c.complete(std::move(value));
    // Replacing the completer drops its hold on the completed state, so f is the only holder left
    // and the await may move the vector out. Without this line the benchmark would time a copy.
    c = engine::Completer<std::vector<int>>();
    auto v = co_await std::move(f);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
    co_return v.size();
}

void BM_AwaitVectorOf100kMovedOut(benchmark::State& state) {
    std::vector<int> source(100000, 7);
    for (auto _ : state) {
        state.PauseTiming();
        // The copy of 100,000 ints is made while timing is paused; only moves of the vector should
        // remain in the timed part.
        std::vector<int> value = source;
        state.ResumeTiming();
        auto f = awaitTemporary(std::move(value));
        benchmark::DoNotOptimize(f.value());
    }
}
BENCHMARK(BM_AwaitVectorOf100kMovedOut);

engine::Future<std::size_t> awaitShared(engine::Future<std::vector<int>> f) {
    auto v = co_await f;  // another holder remains: a copy
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
    co_return v.size();
}

void BM_AwaitVectorOf100kSharedCopies(benchmark::State& state) {
    std::vector<int> source(100000, 7);
    // Held across the whole loop, so every awaitShared call finds a second holder and has to copy.
    auto ready = produce(source);
    for (auto _ : state) {
        auto f = awaitShared(ready);
        benchmark::DoNotOptimize(f.value());
    }
}
BENCHMARK(BM_AwaitVectorOf100kSharedCopies);

// Recurses down to depth 0, which waits for the gate and then throws. level(6, ...) makes seven
// coroutines, and the failure passes through the six above the bottom one, so their + 1 is not
// reached.
engine::Future<int> level(int depth, const engine::Future<void>& gate) {
    if (depth == 0) {
        co_await gate;
        throw std::runtime_error("failed at the bottom");
    }
    co_return co_await level(depth - 1, gate) + 1;
}

void failThroughSixLevels(benchmark::State& state, bool buildText) {
    for (auto _ : state) {
        engine::Completer<void> gate;
        auto f = level(6, gate.future());
        gate.complete();
        drain();
        // Asking for the text is the only difference between the two failure benchmarks, so their
        // gap is the price of building it.
        if (buildText) benchmark::DoNotOptimize(f.stackText().size());
        f.ignoreError();
    }
}

void BM_FailureThroughSixLevels(benchmark::State& state) { failThroughSixLevels(state, false); }
BENCHMARK(BM_FailureThroughSixLevels);

void BM_FailureThroughSixLevelsWithText(benchmark::State& state) { failThroughSixLevels(state, true); }
BENCHMARK(BM_FailureThroughSixLevelsWithText);

}  // namespace

int main(int argc, char** argv) {
    // Makes this thread the owner of the default context for the whole run, so no other thread can
    // iterate it between the calls in drain().
    g_main_context_acquire(g_main_context_default());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::Completer<void> gate;
    auto f = level(5, gate.future());
    gate.complete();
    drain();
    std::printf("stack text through five levels: %zu bytes\n", f.stackText().size());
    f.ignoreError();
    return 0;
}

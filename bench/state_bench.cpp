// Reading family members: the goal is a read well under a microsecond.
#include "bench/bench_goal.h"
#include "engine/state/state.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

constexpr int kMembers = 10000;

// Ids shaped like the service's (36 characters, so copying a key allocates).
std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    keys.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) keys.push_back(fmt::format("3f2b8c1e-0000-4000-8000-{:012d}", i));
    return keys;
}

const std::vector<std::string>& keys() {
    static const auto k = makeKeys();
    return k;
}

const auto itemFamily = engine::providerFamily<std::string>(
    "itemProvider", [](engine::Ref&, const std::string& id) { return static_cast<int>(id.size()); });

const auto loadedFamily = engine::futureProviderFamily<std::string>(
    "loadedProvider", [](engine::Ref&, const std::string& id) { return engine::makeReadyFuture(id.size()); });

void perMember(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kMembers);
    state.counters["per_member"] =
        benchmark::Counter(kMembers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The same in nanoseconds, the unit the goal is set in.
    state.counters["ns_per_member"] = benchmark::Counter(
        kMembers * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FamilyReadExisting(benchmark::State& state) {
    // A read, not the loop over every member, is held to the microsecond.
    quillory::bench::goalAtMost(state, "ns_per_member", 1000);
    engine::ProviderContainer container;
    for (const auto& key : keys()) container.read(itemFamily(key));
    for (auto _ : state) {
        long sum = 0;
        for (const auto& key : keys()) sum += container.read(itemFamily(key));
        benchmark::DoNotOptimize(sum);
    }
    perMember(state);
}
BENCHMARK(BM_FamilyReadExisting);

// The same through a view's Ref (a listener scope).
void BM_FamilyReadExistingThroughRef(benchmark::State& state) {
    // A read, not the loop over every member, is held to the microsecond.
    quillory::bench::goalAtMost(state, "ns_per_member", 1000);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    engine::Ref ref = scope.ref();
    for (const auto& key : keys()) container.read(itemFamily(key));
    for (auto _ : state) {
        long sum = 0;
        for (const auto& key : keys()) sum += ref.read(itemFamily(key));
        benchmark::DoNotOptimize(sum);
    }
    perMember(state);
}
BENCHMARK(BM_FamilyReadExistingThroughRef);

void BM_FamilyFirstCreation(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<engine::ProviderContainer>();
        state.ResumeTiming();
        long sum = 0;
        for (const auto& key : keys()) sum += container->read(itemFamily(key));
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    perMember(state);
}
BENCHMARK(BM_FamilyFirstCreation);

void BM_AsyncFamilyFirstCreation(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<engine::ProviderContainer>();
        state.ResumeTiming();
        std::size_t sum = 0;
        for (const auto& key : keys()) sum += container->read(loadedFamily(key)).value();
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    perMember(state);
}
BENCHMARK(BM_AsyncFamilyFirstCreation);

}  // namespace

BENCHMARK_MAIN();

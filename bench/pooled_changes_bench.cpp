// The overlay pool panel's read of the pool: every derived value of 500
// pooled changes whose reasoning is a 2 KB JSON object, each record read
// fresh (its reasoning not yet decoded). Goal: under 20 ms. BM_ParseReasoningOnly,
// each reasoning parsed once and nothing more, is the floor.

#include "app/models/pooled_overlay_change.h"

#include "bench/bench_goal.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using quillory::PooledOverlayChange;
using vondi::Json;

namespace {

constexpr int kChanges = 500;
constexpr std::size_t kReasoningBytes = 2048;

Json ids(int n, int count) {
    Json out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back("li-" + std::to_string(n + i));
    return out;
}

std::string reasoning(int n) {
    Json object{{"unit", n % 2 ? "m" : "m2"},
                {"beforeValue", ids(n, 4)},
                {"afterValue", ids(n + 2, 4)},
                {"directLineItemIds", ids(n, 3)},
                {"indirectLineItemIds", ids(n + 7, 2)},
                {"why", "The mark sits on the internal wall run between grid lines B and C; its length"
                        " matches the printed dimension and the neighbouring studs."}};
    Json evidence = Json::array();
    while (object.dump().size() < kReasoningBytes) {
        evidence.push_back("Sheet A-" + std::to_string(100 + evidence.size()) + ": lettering beside the run reads "
                           "90 mm stud at 600 centres");
        object["evidence"] = evidence;
    }
    return object.dump();
}

std::vector<PooledOverlayChange> pool() {
    std::vector<PooledOverlayChange> out;
    for (int n = 0; n < kChanges; ++n) {
        PooledOverlayChange change;
        change.id = "p" + std::to_string(n);
        change.subjectUid = "0x" + std::to_string(4096 + n);
        change.field = n % 5 == 0 ? "label" : "lineItems";
        change.proposedValue = n % 5 == 0 ? "\"Wall " + std::to_string(n) + "\"" : ids(n + 1, 4).dump();
        change.state = "PROPOSED";
        change.reasoning = reasoning(n);
        out.push_back(std::move(change));
    }
    return out;
}

void BM_PoolPanelRead(benchmark::State& state) {
    quillory::bench::goalMs(state, 20);
    const std::vector<PooledOverlayChange> source = pool();
    std::size_t seen = 0;
    std::vector<PooledOverlayChange> changes;
    for (auto _ : state) {
        // Fresh copies, made and the last ones freed outside the timing.
        state.PauseTiming();
        changes.clear();
        changes.reserve(source.size());
        for (const PooledOverlayChange& change : source) {
            PooledOverlayChange fresh = change;
            fresh.decodedReasoning = {};
            changes.push_back(std::move(fresh));
        }
        state.ResumeTiming();
        for (const PooledOverlayChange& change : changes) {
            seen += change.effectiveUnit().has_value();
            seen += change.effectiveDirectLineItemIds().size();
            seen += change.effectiveIndirectLineItemIds().size();
            seen += change.changesLineItems();
            seen += change.proposedText().size();
            seen += change.proposedLineItemIds().size();
            seen += change.effectiveBeforeValue().size();
            seen += change.effectiveAfterValue().size();
            seen += change.effectiveBeforeJson().has_value();
            seen += change.effectiveAfterJson().has_value();
            seen += change.addedLineItemIds().size();
            seen += change.removedLineItemIds().size();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_PoolPanelRead)->Unit(benchmark::kMillisecond);

// The yardstick: each reasoning text parsed once, nothing else read.
void BM_ParseReasoningOnly(benchmark::State& state) {
    const std::vector<PooledOverlayChange> source = pool();
    for (auto _ : state) {
        for (const PooledOverlayChange& change : source) benchmark::DoNotOptimize(Json::parse(change.reasoning));
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_ParseReasoningOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

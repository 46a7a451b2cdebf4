// A review queue of 1,000 items read from its body beside parsing the same
// body (the read at most 1.5 times the parse), and a search keystroke's filter
// over a scope of 2,000 memories beside raw substring matching over the same
// names and contents (at most 3 times).
#include "bench/bench_goal.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string& queueBody() {
    static const std::string body = [] {
        vondi::Json memories = vondi::Json::array(), fragments = vondi::Json::array(), claims = vondi::Json::array();
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i);
            if (i % 3 == 0) {
                memories.push_back(vondi::Json::object(
                    {{"id", "m" + n}, {"origin", "DREAM"}, {"reviewState", "NEEDS_REVIEW"}, {"name", "Note " + n},
                     {"content", "Inferred from jobs " + n + " and " + std::to_string(i + 1)},
                     {"createdAt", "2026-01-05T10:00:00Z"}, {"updatedAt", "2026-01-06T10:00:00.123456+13:00"}}));
            } else if (i % 3 == 1) {
                fragments.push_back(vondi::Json::object({{"id", "f" + n}, {"memoryId", "m1"}, {"memoryName", "Units"},
                                                         {"content", "Volumes in m³ " + n}, {"origin", "AGENT"},
                                                         {"createdAt", "2026-01-05T10:00:00Z"}}));
            } else {
                claims.push_back(vondi::Json::object({{"id", "c" + n}, {"ownerId", "u1"}, {"record", "Client"},
                                                      {"heading", "Prefers"}, {"subject", "s"},
                                                      {"claim", "Quotes by mail " + n}, {"kind", "PREFERENCE"},
                                                      {"support", i % 9 + 1}, {"status", "PENDING"}}));
            }
        }
        return vondi::Json::object({{"memories", memories}, {"fragments", fragments}, {"claims", claims}}).dump();
    }();
    return body;
}

void BM_ParseQueueBody(benchmark::State& state) {
    for (auto _ : state) {
        vondi::Json json = vondi::Json::parse(queueBody());
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseQueueBody)->Unit(benchmark::kMillisecond);

void BM_ReadReviewQueue(benchmark::State& state) {
    for (auto _ : state) {
        vondi::MemoryReviewQueue queue = vondi::readMemoryReviewQueue(queueBody());
        benchmark::DoNotOptimize(queue);
    }
    quillory::bench::goalWithin(state, "BM_ParseQueueBody", 1.5);
}
BENCHMARK(BM_ReadReviewQueue)->Unit(benchmark::kMillisecond);

const std::vector<vondi::Memory>& scope() {
    static const std::vector<vondi::Memory> memories = [] {
        std::vector<vondi::Memory> out;
        for (int i = 0; i < 2000; ++i) {
            vondi::Memory m;
            m.id = "mem-" + std::to_string(i);
            m.name = "Tender note " + std::to_string(i);
            m.content = "Clause " + std::to_string(i % 40) + " of the tender schedule; rates as agreed on site.";
            out.push_back(std::move(m));
        }
        return out;
    }();
    return memories;
}

void BM_RawSubstringMatch(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const vondi::Memory& m : scope()) {
            if (m.name.find("clause 3") != std::string::npos || m.content.find("clause 3") != std::string::npos) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RawSubstringMatch)->Unit(benchmark::kMicrosecond);

void BM_SearchFilter(benchmark::State& state) {
    const std::set<std::string> hidden = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};
    // Made once when the list arrives, as the grid does.
    const vondi::MemorySearchText text = vondi::memorySearchText(scope(), hidden);
    for (auto _ : state) {
        auto shown = vondi::filterMemories(text, vondi::memorySearchQuery("Clause 3"));
        benchmark::DoNotOptimize(shown);
    }
    quillory::bench::goalWithin(state, "BM_RawSubstringMatch", 3);
}
BENCHMARK(BM_SearchFilter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

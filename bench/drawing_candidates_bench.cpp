// The drawing tools' candidates of one page: 10,000 walls whose chains have
// 20 points. Goals: decoding the reply's text within twice parsing the same
// text (BM_DecodeCandidatesText against BM_ParseCandidatesOnly); picking and
// snapping at a point within 1.5 times a bare loop over the same segments
// (BM_CandidateAtAndSnap against BM_BareSegmentLoop). BM_SpaceAt asks which of
// 5,000 page spaces holds a point.

#include "app/models/drawing_tool_replies.h"

#include "bench/bench_goal.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>

using vondi::Json;
using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

constexpr int kCandidates = 10000;
constexpr int kChainPoints = 20;
constexpr int kSpaces = 5000;
constexpr MarkSize kPage{1190, 842};

Json chain(int n) {
    Json points = Json::array();
    const double y = 0.02 + 0.96 * (n % 100) / 100.0;
    const double x = 0.01 * (n / 100);
    for (int i = 0; i < kChainPoints; ++i) points.push_back(Json::array({x + 0.0005 * i, y + 0.0001 * (i % 2)}));
    return points;
}

Json candidates() {
    Json list = Json::array();
    for (int n = 0; n < kCandidates; ++n) {
        list.push_back(Json{{"id", "w-" + std::to_string(n)},
                            {"kind", "wall"},
                            {"chain", chain(n)},
                            {"lengthM", 4.2},
                            {"thicknessMM", 90},
                            {"penClass", 3},
                            {"lettering", Json::array({"W" + std::to_string(n % 12)})},
                            {"layers", Json::array({"A-WALL"})},
                            {"external", n % 3 == 0},
                            {"confidence", "high"}});
    }
    return Json{{"pageNumber", 1}, {"scaleDenominator", 100}, {"candidates", std::move(list)}, {"chains", Json::array()}};
}

void BM_DecodeCandidatesText(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseCandidatesOnly", 2);
    const std::string body = candidates().dump();
    std::size_t read = 0;
    for (auto _ : state) {
        const auto result = quillory::DrawingCandidatesResult::fromJson(Json::parse(body));
        read = result.candidates.size();
        benchmark::DoNotOptimize(result.candidates.data());
    }
    if (read != kCandidates) state.SkipWithError("the fixture did not decode whole");
    state.counters["bodyMB"] = static_cast<double>(body.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_DecodeCandidatesText)->Unit(benchmark::kMillisecond);

// The yardstick: the same text parsed, nothing read.
void BM_ParseCandidatesOnly(benchmark::State& state) {
    const std::string body = candidates().dump();
    for (auto _ : state) {
        Json json = Json::parse(body);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_ParseCandidatesOnly)->Unit(benchmark::kMillisecond);

const quillory::DrawingCandidatesResult& decoded() {
    static const auto result = quillory::DrawingCandidatesResult::fromJson(candidates());
    return result;
}

// A point between walls, so that every segment is measured and none is near.
constexpr MarkPoint kPointer{0.995, 0.011};

void BM_CandidateAtAndSnap(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareSegmentLoop", 1.5);
    const auto& result = decoded();
    const auto thicknessPx = [](double mm) { return mm / 100; };
    for (auto _ : state) {
        const auto* chosen = result.candidateAt(kPointer, kPage, thicknessPx);
        const auto snap = quillory::CandidateSnapping::snapTo(result, kPointer, kPage);
        benchmark::DoNotOptimize(chosen);
        benchmark::DoNotOptimize(snap);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_CandidateAtAndSnap)->Unit(benchmark::kMillisecond);

// The yardstick: the nearest point of every segment, twice (once to pick, once to snap).
void BM_BareSegmentLoop(benchmark::State& state) {
    const auto& result = decoded();
    for (auto _ : state) {
        double best = std::numeric_limits<double>::infinity();
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& candidate : result.candidates) {
                const auto& points = candidate.chain;
                for (std::size_t i = 1; i < points.size(); ++i) {
                    const MarkPoint near = quillory::nearestOnSegment(points[i - 1], points[i], kPointer, kPage);
                    best = std::min(best, quillory::scaledDistance(near, kPointer, kPage));
                }
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_BareSegmentLoop)->Unit(benchmark::kMillisecond);

void BM_SpaceAt(benchmark::State& state) {
    quillory::PageSpacesResult spaces;
    for (int n = 0; n < kSpaces; ++n) {
        const double left = 0.014 * (n % 70);
        const double top = 0.014 * (n / 70);
        quillory::PageSpace space;
        space.index = n;
        space.points = {{left, top}, {left + 0.012, top}, {left + 0.012, top + 0.012}, {left + 0.006, top + 0.014}, {left, top + 0.012}};
        space.areaM2 = 10 + n % 7;
        spaces.spaces.push_back(std::move(space));
    }
    const MarkPoint point{0.014 * 20 + 0.005, 0.014 * 71 + 0.005};
    for (auto _ : state) {
        const auto* found = spaces.spaceAt(point);
        benchmark::DoNotOptimize(found);
    }
    if (!spaces.spaceAt(point)) state.SkipWithError("the point lies in no space");
    state.SetItemsProcessed(state.iterations() * kSpaces);
}
BENCHMARK(BM_SpaceAt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

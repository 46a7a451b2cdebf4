// A same-material trace reply of 500 regions of 24 corners each: read from
// its JSON, added to the mark editor (one step, one notice) and summed up in
// the toast, as the viewer does on the UI thread when the reply arrives.
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/pdf_pages_api.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/annotation.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace quillory;
using vondi::Json;

// Lays the regions out on a grid of 25 columns and 20 rows. Region 27 is column 2, row 1, with its
// centre at 0.05 + 0.9 × 2 / 25 = 0.122 and 0.05 + 0.9 × 1 / 20 = 0.095. Centres are at least
// 0.036 apart and the radius is 0.01, so no two regions touch.
std::string traceReply(int regions) {
    Json list = Json::array();
    for (int r = 0; r < regions; ++r) {
        const double cx = 0.05 + 0.9 * (r % 25) / 25.0;
        const double cy = 0.05 + 0.9 * (r / 25) / 20.0;
        Json points = Json::array();
        for (int i = 0; i < 24; ++i) {
            const double a = 2 * M_PI * i / 24;
            points.push_back(Json::object({{"x", cx + 0.01 * std::cos(a)}, {"y", cy + 0.01 * std::sin(a)}}));
        }
        Json edges = Json::array();
        // One edge for each of the 24 corners; the two counts go together.
        for (int i = 0; i < 24; ++i) edges.push_back(Json::object({{"fitted", true}}));
        list.push_back(Json::object({{"points", std::move(points)}, {"areaM2", 1.5}, {"edges", std::move(edges)},
                                     {"source", "trace"}}));
    }
    return Json::object({{"success", true}, {"regions", std::move(list)}, {"message", "Took them"}}).dump();
}

void BM_TraceReplyOf500Regions(benchmark::State& state) {
    quillory::bench::goalMs(state, 20);
    const std::string body = traceReply(500);
    std::size_t saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new editor for each pass, built with the clock stopped: the 500 regions go into an
        // empty session and not on top of those of the pass before.
        PdfMeasurementEditorController editor([] { return DrawingLayerTarget{}; }, [&saves] { ++saves; },
                                              [](const vondi::AnnotationPtr&) {},
                                              [](const std::vector<vondi::AnnotationPtr>&) {});
        editor.pageSize = {2384, 1684};
        editor.startSession({}, std::string("p2"), 2, std::string("A1"), std::string("r1"), 100.0);
        state.ResumeTiming();
        // Parsing the text is part of the measured time; writing it in traceReply is not.
        const TracedRegionResult reply = TracedRegionResult::fromJson(Json::parse(body));
        const std::size_t added = editor.addTracedRegions(reply.regions).size();
        const std::string toast = alikeToast(reply, added);
        // A reply that was dropped in part would look fast, so the count is checked along with the
        // time.
        if (added != 500 || toast.empty()) state.SkipWithError("every region should be added");
        benchmark::DoNotOptimize(toast);
    }
}
BENCHMARK(BM_TraceReplyOf500Regions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

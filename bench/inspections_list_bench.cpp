// The site-visit list over 5,000 summaries. Goals: one keystroke in the
// search (matching, the first page of 24 cards, its frame) within the cost of
// decoding the same reply and under 16 ms; the screen's first frame with 24
// cards under 150 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 0,1 build-rel/bench/inspections_list_bench --benchmark_repetitions=5

#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
#include "app/screens/inspections/list/inspections_screen.h"
#include "app/services/inspection/inspection_providers.h"
#include "bench/bench_goal.h"
#include "engine/ui/frame_wait.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_response.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using vondi::Json;

// Both the seeded backend and reply() use this count, so the decoding baseline and the screen work
// on the same number of visits.
constexpr int kVisits = 5000;
const quillory::InspectionListFilter kAll{};

// Everything in a row derives from i, so a given index yields the same visit in the backend and in
// reply(). For example, i = 4 is SIGNED_OFF, mine, by Inspector 4 and linked to Job 4, while i = 3
// is IN_PROGRESS, not mine and has no job.
Json row(int i) {
    Json jobs = Json::array();
    if (i % 3 == 1) jobs.push_back(Json::object({{"id", "asm-" + std::to_string(i % 40)}, {"name", "Job " + std::to_string(i % 40)}}));
    return Json::object({{"id", "sv-" + std::to_string(i)},
                         {"title", std::to_string(i) + " Harbour Street roof leak"},
                         {"status", i % 4 == 0 ? "SIGNED_OFF" : "IN_PROGRESS"},
                         {"mine", i % 3 != 0},
                         {"inspector", Json::object({{"id", "u" + std::to_string(i % 7)}, {"name", "Inspector " + std::to_string(i % 7)}})},
                         {"assessments", jobs},
                         {"entryCount", i % 30},
                         {"photoCount", i % 11},
                         {"clipCount", i % 5},
                         {"createdAt", "2026-01-05T08:00:00Z"},
                         {"startedAt", "2026-01-05T09:00:00Z"},
                         {"sections", Json::array()},
                         {"entries", Json::array()}});
}

void seedThousands(testing_support::FakeSiteVisits& visits) {
    for (int i = 0; i < kVisits; ++i) visits.add(row(i));
}

using quillory::bench::drainEvents;
using Window = quillory::bench::BenchWindow;

// Seeding comes before the provider is listened to, so the list's first load already finds all the
// visits. The subscription goes into keep, which outlives load(), so the list stays listened to
// while a benchmark runs.
struct Host : quillory::bench::SiteVisitBenchHost {
    bool load() {
        seedThousands(visits);
        startContainer("inspections-list-bench", /*idleRecorder=*/false);
        keep.push_back(container->listen(quillory::inspectionListProvider(kAll), [](const auto&) {}));
        // Turns the main loop until the list has a value, for at most 60 seconds. A false result
        // makes the callers skip their benchmark instead of timing a screen without data.
        return testing_support::pumpUntil(
            [&] { return container->read(quillory::inspectionListProvider(kAll)).hasValue(); }, std::chrono::seconds(60));
    }
};

using Clock = std::chrono::steady_clock;

using quillory::bench::painted;
using quillory::bench::workSeconds;

// The managed screen belongs to the window's content box once packed, so the returned pointer does
// not own it. A caller that wants a second screen has to destroy the first, or both would share
// the box.
quillory::InspectionsScreen* showScreen(Host& host, Window& w) {
    auto* screen = Gtk::manage(new quillory::InspectionsScreen(host.root->ref()));
    w.content.pack_start(*screen, true, true);
    screen->show();
    return screen;
}

// The reply the list decodes, as the fake serves it.
vondi::HttpResponse reply() {
    Json rows = Json::array();
    for (int i = 0; i < kVisits; ++i) rows.push_back(row(i));
    vondi::HttpResponse response;
    response.statusCode = 200;
    response.headers["content-type"] = "application/json";
    response.body = Json::object({{"records", rows}}).dump();
    return response;
}

// The reply is built once, outside the loop, so only the decoding is timed. BM_Keystroke names
// this benchmark as its yardstick, so a rename here has to be made there too.
void BM_DecodeReply(benchmark::State& state) {
    const vondi::HttpResponse response = reply();
    for (auto _ : state) {
        auto summaries = quillory::InspectionApi::decodeSummaries(response);
        benchmark::DoNotOptimize(summaries);
    }
}

// Matching alone, without widgets: what of a keystroke is the list's own.
void BM_Matching(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    const auto summaries = quillory::InspectionApi::decodeSummaries(reply());
    const char* texts[] = {"1", "12", "inspector 3"};
    int n = 0;
    // The summaries are decoded beforehand and the three texts take turns, so 30 iterations run
    // each search ten times.
    for (auto _ : state) {
        auto shown = quillory::inspectionListShown(summaries, {.search = texts[n++ % 3]}, vondi::EntityListScope::team);
        benchmark::DoNotOptimize(shown);
    }
}

void BM_Keystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalWithin(state, "BM_DecodeReply", 1.0);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the list did not load");
        return;
    }
    Window w;
    auto* screen = showScreen(host, w);
    // The first frame is painted before the loop, so the cost of building the screen is not
    // charged to the first keystroke.
    painted(*screen);
    auto* search = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*screen, "entity_list_search_field"));
    if (!search) {
        state.SkipWithError("no search field");
        return;
    }
    // Narrowing and widening in turn, so every keystroke changes the page.
    const char* texts[] = {"1", "12", "1"};
    int n = 0;
    for (auto _ : state) {
        // The text is set inside workSeconds, and the seconds it returns become the iteration's
        // time. Manual timing keeps whatever else the loop does out of the figure.
        state.SetIterationTime(workSeconds(*screen, [&] { search->set_text(texts[n++ % 3]); }));
    }
}

// The list is loaded by the host before the loop, so an iteration measures building and painting a
// screen over data that is already there, not fetching or decoding it.
void BM_FirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the list did not load");
        return;
    }
    Window w;
    for (auto _ : state) {
        // The start is taken before the screen is constructed, so its constructor, packing and
        // showing all count, up to the moment painted() reports.
        const Clock::time_point start = Clock::now();
        auto* screen = showScreen(host, w);
        state.SetIterationTime(std::chrono::duration<double>(painted(*screen) - start).count());
        // Removes the screen so that the next iteration builds a new one in an empty box. The
        // iteration's time is already set by now, so neither the teardown nor the events drained
        // after it count, and none of those events are left for the next start.
        gtk_widget_destroy(GTK_WIDGET(screen->gobj()));
        drainEvents();
    }
}

}  // namespace

BENCHMARK(BM_DecodeReply)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Matching)->Unit(benchmark::kMillisecond)->Iterations(30);
// UseManualTime makes the library report what SetIterationTime was given; without it the whole
// loop body would be timed.
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    // GTK starts first and takes its own options out of argv, leaving the rest for the benchmark
    // library. The kit stays in scope until main returns, so GTK is up for all the benchmarks.
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A long import run. Goals: its reply decoded into the run record within 2x
// of the JSON library's bare parse of the same text (BM_ParseOnly); the
// progress view moved from one such reading to the next within 1x of that
// decode (BM_DecodeRun).
//   xvfb-run -a build/bench/import_progress_bench

#include "app/screens/dashboard/widgets/integration_import_progress.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vondi::Json;

// Builds the JSON text of a run with 10,000 results and 500 failures, which together give the
// total of 10500. Only the done argument varies between texts, so two neighbouring values differ
// very little.
std::string runText(int done) {
    static const char* const outcomes[] = {"imported", "updated", "skipped", "failed"};
    Json results = Json::array();
    for (int i = 0; i < 10000; ++i) {
        // Items below done cycle through the four outcomes and the rest stay "skipped". Going from
        // 5000 to 5001 turns job-5000 from "skipped" to "imported", as 5000 % 4 is 0.
        results.push_back(Json::object({{"itemId", "job-" + std::to_string(i)},
                                        {"itemLabel", "J" + std::to_string(1000 + i) + " · 12 Harbour Street"},
                                        {"assessmentId", "asm-" + std::to_string(i)},
                                        {"outcome", i < done ? outcomes[i % 4] : "skipped"}}));
    }
    Json failures = Json::array();
    for (int i = 0; i < 500; ++i) {
        failures.push_back(Json::object({{"itemId", "job-" + std::to_string(i)},
                                         {"itemLabel", "J" + std::to_string(1000 + i)},
                                         {"attachment", "photo-" + std::to_string(i) + ".jpg"},
                                         {"error", "The attachment could not be downloaded"}}));
    }
    // The four counters use integer division, so 5000 and 5001 both give 1250 and only done itself
    // moves among the totals.
    return Json::object({{"id", "run-1"}, {"status", "RUNNING"}, {"total", 10500}, {"done", done},
                         {"imported", done / 4}, {"updated", done / 4}, {"skipped", done / 4}, {"failed", done / 4},
                         {"results", results}, {"failures", failures}})
        .dump();
}

// Built once on the first call and returned by reference, so the parse and decode loops read the
// same text.
const std::string& reply() {
    static const std::string text = runText(5000);
    return text;
}

// Runs the main loop until nothing is pending. Passing false keeps an iteration from blocking when
// the queue is empty.
void pump() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(reply()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeRun(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseOnly", 2);
    for (auto _ : state) benchmark::DoNotOptimize(vondi::IntegrationImportRun::fromJson(Json::parse(reply())));
}
BENCHMARK(BM_DecodeRun)->Unit(benchmark::kMillisecond);

void BM_ViewNextReading(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_DecodeRun", 1);
    auto container = std::make_shared<engine::ProviderContainer>();
    auto scope = std::make_unique<engine::ListenerScope>(*container);
    // Both readings are decoded before the loop, so the timed part holds only the view's work.
    const auto first = engine::AsyncValue<vondi::IntegrationImportRun>::data(
        vondi::IntegrationImportRun::fromJson(Json::parse(runText(5000))));
    const auto next = engine::AsyncValue<vondi::IntegrationImportRun>::data(
        vondi::IntegrationImportRun::fromJson(Json::parse(runText(5001))));
    {
        // The inner block destroys the window, and the managed view with it, while the scope whose
        // ref the view was given still exists.
        Gtk::OffscreenWindow window;
        window.set_default_size(560, 520);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        auto* view = Gtk::manage(new quillory::IntegrationImportProgress(scope->ref(), "fergus", "Fergus", "run-1",
                                                                        "jobs", {}));
        window.add(*view);
        window.show_all();
        // The first reading is shown untimed, so the loop measures a move between readings and not
        // the initial fill.
        view->showReading(first);
        pump();
        bool flip = false;
        for (auto _ : state) {
            // flip starts false, so the first pass shows next, the second first, and so on: every
            // pass changes the reading.
            view->showReading((flip = !flip) ? next : first);
            pump();
        }
    }
    // Events left by the window's destruction run before the scope and then the container go.
    pump();
    scope.reset();
    container->dispose();
}
BENCHMARK(BM_ViewNextReading)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false without a display, so the program can print the hint and
    // exit with 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "import_progress_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is created here, so gtkmm's type wrappers must be set up by hand before
    // a widget is built.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The finish step on "sv-finish" (600 live entries, 300 unfiled photos, 12
// sections, 40 open suggestions), the visit already loaded. Goals: from
// building the step to its first painted frame under 150 ms; one leftover
// refiled, from the backend's reply to the painted frame, under 16 ms (the
// reply's decoding counts; the wait for the frame clock's tick does not).
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/inspection_finish_bench --benchmark_repetitions=5

#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
#include "app/screens/inspections/steps/finish_view.h"
#include "app/services/providers/inspection_provider.h"
#include "bench/bench_goal.h"
#include "engine/ui/virtual_list.h"
#include "testing/loop.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

const quillory::InspectionTarget kTarget{.record = "sv-finish"};

using quillory::bench::drainEvents;

struct Host : quillory::bench::SiteVisitBenchHost {
    bool load() {
        testing_support::seedSiteVisits(visits);
        startContainer("inspection-finish-bench", /*idleRecorder=*/false);
        keep.push_back(container->listen(quillory::inspectionProvider(kTarget), [](const auto&) {}));
        return waitForRecord(kTarget);
    }
    const vondi::InspectionRecord* record() {
        const auto& session = container->read(quillory::inspectionProvider(kTarget));
        return session.record ? &*session.record : nullptr;
    }
    std::shared_ptr<quillory::InspectionController> controller() { return SiteVisitBenchHost::controller(kTarget); }
};

struct Window : quillory::bench::BenchWindow {
    Window() : BenchWindow(640, 900) {}
};

using Clock = std::chrono::steady_clock;
using quillory::bench::painted;
using quillory::bench::workSeconds;

quillory::FinishView* showFinish(Host& host, Window& w) {
    auto* view = Gtk::manage(new quillory::FinishView(host.root->ref(), {.target = kTarget, .onDone = [] {}}));
    w.content.pack_start(*view, true, true);
    view->show();
    return view;
}

void BM_FinishFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* view = showFinish(host, w);
        state.SetIterationTime(std::chrono::duration<double>(painted(*view) - start).count());
        state.counters["rows"] = static_cast<double>(view->list().rowCount());
        gtk_widget_destroy(GTK_WIDGET(view->gobj()));
        drainEvents();
    }
}

void BM_FinishRefileFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* view = showFinish(host, w);
    painted(*view);
    auto controller = host.controller();
    // The first leftovers, filed one by one; each reply held until the timed part.
    int n = 0;
    double replyMs = 0;
    int replies = 0;
    for (auto _ : state) {
        const std::string id = "ent-fin-" + std::to_string(2 * (++n));
        for (auto& entry : host.visits.record("sv-finish")["entries"]) {
            if (entry.value("id", "") == id) entry["sectionId"] = "sec-fin-1";
        }
        const vondi::Json reply = host.visits.record("sv-finish");
        host.visits.held.insert("sv-finish");
        engine::unawaited(controller->refresh());
        testing_support::pumpUntil([&] { return host.backend.pendingCount() == 1; }, std::chrono::seconds(10));
        host.visits.held.clear();
        Clock::time_point applied;
        const Clock::time_point released = Clock::now();
        state.SetIterationTime(workSeconds(*view, [&] {
            host.backend.releasePending(testing_support::Reply::json(200, reply));
            while (host.record()->entryById(id)->sectionId != std::optional<std::string>("sec-fin-1")) {
                Gtk::Main::iteration(false);
            }
            applied = Clock::now();
        }));
        // Of that, the reply's way to the session (decoding included) up to the view's update.
        replyMs += std::chrono::duration<double, std::milli>(applied - released).count();
        ++replies;
    }
    if (replies) state.counters["until_applied_ms"] = replyMs / replies;
    drainEvents();
}

}  // namespace

BENCHMARK(BM_FinishFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FinishRefileFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

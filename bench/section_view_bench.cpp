// The section view on "sv-big"'s warehouse floor (300 observations: photos,
// clips, readings), the visit already loaded. Goals: from building the view to
// its first painted frame under 100 ms; a polled record that changes one
// observation, the view's update from the session's change and its frame's
// layout and paint, under 16 ms with one card drawn again (printed beside InspectionRecord::fromJson
// of that reply, in the same run); a voice-capture notification to its frame under 8 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/section_view_bench --benchmark_repetitions=5

#include "app/screens/inspections/sections/section_view.h"
#include "app/services/providers/inspection_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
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

const quillory::InspectionTarget kTarget{.record = "sv-big"};
const std::string kSection = "sec-big-floor";

using quillory::bench::drainEvents;
using Window = quillory::bench::BenchWindow;

struct Host : quillory::bench::SiteVisitBenchHost {
    std::optional<std::chrono::steady_clock::time_point> changedAt;

    bool load() {
        testing_support::seedSiteVisits(visits);
        startContainer("section-view-bench");
        // Listens before the view does: marks when a new session reaches the listeners.
        keep.push_back(container->listen(quillory::inspectionProvider(kTarget),
                                         [this](const auto&) { changedAt = std::chrono::steady_clock::now(); }));
        return waitForRecord(kTarget);
    }
    std::shared_ptr<quillory::InspectionController> controller() { return SiteVisitBenchHost::controller(kTarget); }
};

using Clock = std::chrono::steady_clock;
using quillory::bench::painted;
using quillory::bench::workSeconds;

quillory::SectionView* showView(Host& host, Window& w, quillory::EntryCaptureActions actions = {}) {
    auto* view = Gtk::manage(new quillory::SectionView(
        host.root->ref(), {.target = kTarget, .sectionId = kSection, .captureActions = std::move(actions)}));
    w.content.pack_start(*view, true, true);
    view->show();
    return view;
}

void BM_FirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* view = showView(host, w);
        state.SetIterationTime(std::chrono::duration<double>(painted(*view) - start).count());
        gtk_widget_destroy(GTK_WIDGET(view->gobj()));
        drainEvents();
    }
}

// Each poll brings one observation with a new text, the rest unchanged.
void BM_PolledChange(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "rebuilt_cards", 1);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* view = showView(host, w);
    painted(*view);
    // The margin's rows are built once, not counted as redrawn.
    view->list().fillMargin();
    drainEvents();
    auto controller = host.controller();
    vondi::Json* changed = nullptr;
    for (vondi::Json& entry : host.visits.record("sv-big")["entries"]) {
        if (entry.value("id", "") == "ent-fin-2") changed = &entry;
    }
    if (!changed) {
        state.SkipWithError("the seeded visit has no observation to change");
        return;
    }
    // Listens after the view: marks when the view has taken the new session.
    std::optional<Clock::time_point> takenAt;
    host.keep.push_back(host.container->listen(quillory::inspectionProvider(kTarget),
                                               [&](const auto&) { takenAt = Clock::now(); }));
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(view->gobj()));
    std::optional<Clock::time_point> frameAt;
    auto onFrame = +[](GdkFrameClock*, gpointer data) {
        auto* at = static_cast<std::optional<Clock::time_point>*>(data);
        if (!*at) *at = Clock::now();
    };
    const gulong frame = g_signal_connect(frames, "before-paint", G_CALLBACK(onFrame), &frameAt);
    int n = 0;
    double rebuilt = 0;
    for (auto _ : state) {
        (*changed)["text"] = "Crack widened, check " + std::to_string(++n);
        (*changed)["updatedAt"] = "poll-" + std::to_string(n);
        host.changedAt.reset();
        takenAt.reset();
        const std::size_t before = view->cardRenders();
        engine::unawaited(controller->refresh());
        while (!takenAt) Gtk::Main::iteration(true);
        frameAt.reset();
        const Clock::time_point paintedAt = painted(*view);
        // The view's own work and its frame's layout and paint, not the wait for the frame clock's tick.
        const Clock::time_point frameStart = frameAt && *frameAt > *takenAt ? *frameAt : *takenAt;
        state.SetIterationTime(std::chrono::duration<double>((*takenAt - *host.changedAt) + (paintedAt - frameStart)).count());
        rebuilt += static_cast<double>(view->cardRenders() - before);
        drainEvents();
    }
    g_signal_handler_disconnect(frames, frame);
    state.counters["rebuilt_cards"] = rebuilt / static_cast<double>(state.iterations());
}

// The reply the poll decodes, beside the view's update.
void BM_RecordFromJson(benchmark::State& state) {
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    const vondi::Json reply = host.visits.record("sv-big");
    for (auto _ : state) benchmark::DoNotOptimize(vondi::InspectionRecord::fromJson(reply));
}

void BM_VoiceNotification(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* view = showView(host, w);
    painted(*view);
    bool recording = false;
    for (auto _ : state) {
        recording = !recording;
        state.SetIterationTime(workSeconds(*view, [&] {
            view->setCaptureActions({.recording = recording,
                                     .recordingEntryId = recording ? std::optional<std::string>("ent-fin-2") : std::nullopt});
        }));
    }
}

}  // namespace

BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PolledChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_RecordFromJson)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_VoiceNotification)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

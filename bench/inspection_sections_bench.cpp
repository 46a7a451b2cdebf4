// The section list on a visit of 200 sections and 2,000 entries. Goals: a
// polled record that changes one entry, from the session's change to the next
// painted frame (the wait for the frame clock's tick not counted), under 16 ms and within the cost of decoding that reply
// (InspectionRecord::fromJson, measured in the same run); both timed as the main
// thread's CPU time, since on a shared machine a few milliseconds of wall time
// mostly measure the other processes (the wall figure is the "wall_ms" counter);
// "of_decode" sets the change against the same reply decoded in the same
// iterations, so both are taken under the same load; the list's first
// frame under 100 ms; a drag step of a row's handle, its work to its painted
// frame, under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 0,1 build-rel/bench/inspection_sections_bench --benchmark_repetitions=5

#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
#include "app/screens/inspections/sections/section_list.h"
#include "app/services/providers/inspection_provider.h"
#include "bench/bench_goal.h"
#include "engine/ui/frame_wait.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/inspection_record.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using vondi::Json;
const quillory::InspectionTarget kTarget{.record = "sv-bench"};

using quillory::bench::drainEvents;

// The main thread's CPU time: what the work itself costs, whatever else the machine runs.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Json bigVisit() {
    Json record = Json::object({{"id", "sv-bench"}, {"title", "Tower block"}, {"status", "IN_PROGRESS"},
                                {"sections", Json::array()}, {"entries", Json::array()}});
    for (int s = 0; s < 200; ++s) {
        const std::string id = "sec-" + std::to_string(s);
        record["sections"].push_back(Json::object({{"id", id}, {"title", "Room " + std::to_string(s + 1)}, {"position", s}}));
        for (int e = 0; e < 10; ++e) {
            const int n = s * 10 + e;
            Json entry = Json::object({{"id", "ent-" + std::to_string(n)}, {"sectionId", id},
                                       {"status", n % 3 == 0 ? "OPEN" : "DONE"}, {"updatedAt", "v1"},
                                       {"label", "Observation " + std::to_string(n)}, {"text", "Noted"}});
            if (n % 4 == 0) entry["images"] = Json::array({Json::object({{"id", "img-" + std::to_string(n)}})});
            record["entries"].push_back(std::move(entry));
        }
    }
    return record;
}

// The photos of the entry the polled change touches.
std::size_t photos(const vondi::InspectionRecord& record) {
    std::size_t out = 0;
    if (const auto* entry = record.entryById("ent-1")) out += entry->images.size();
    return out;
}

struct Host : quillory::bench::SiteVisitBenchHost {
    // When the session last brought a new record: the list's own listener runs after this one.
    std::optional<std::chrono::steady_clock::time_point> arrived;
    double arrivedCpu = 0;

    bool load() {
        visits.add(bigVisit());
        startContainer("sections-bench");
        keep.push_back(container->listen(quillory::inspectionProvider(kTarget),
                                         [this](const quillory::InspectionSession* before, const quillory::InspectionSession& now) {
                                             if (before && now.record && before->record &&
                                                 photos(*now.record) != photos(*before->record)) {
                                                 arrived = std::chrono::steady_clock::now();
                                                 arrivedCpu = threadCpuSeconds();
                                             }
                                         }));
        return waitForRecord(kTarget);
    }
    std::shared_ptr<quillory::InspectionController> controller() { return SiteVisitBenchHost::controller(kTarget); }
};

struct Window {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Window() {
        window.set_default_size(360, 900);
        window.add(scroller);
        window.show_all();
        drainEvents();
    }
};

using Clock = std::chrono::steady_clock;

using quillory::bench::painted;

quillory::SectionList* showList(Host& host, Window& w) {
    auto* list = Gtk::manage(new quillory::SectionList(host.root->ref(), {.target = kTarget, .selectedSectionId = "sec-0"}));
    w.scroller.add(*list);
    list->show_all();
    return list;
}

struct FrameWork {
    double wall = 0;
    double cpu = 0;
};

// The next frame's work, from its "before-paint" phase (or since, when it began
// before) to painted: what the change asked to draw, without the wait for the tick.
FrameWork nextFrameWork(Gtk::Widget& widget, Clock::time_point since, double sinceCpu) {
    GdkFrameClock* frames = gtk_widget_get_frame_clock(widget.gobj());
    struct Start {
        std::optional<Clock::time_point> at;
        double cpu = 0;
    } start;
    auto onFrame = +[](GdkFrameClock*, gpointer data) {
        auto* frameStart = static_cast<Start*>(data);
        if (frameStart->at) return;
        frameStart->at = Clock::now();
        frameStart->cpu = threadCpuSeconds();
    };
    const gulong frame = g_signal_connect(frames, "before-paint", G_CALLBACK(onFrame), &start);
    const Clock::time_point paintedAt = painted(widget);
    const double paintedCpu = threadCpuSeconds();
    g_signal_handler_disconnect(frames, frame);
    const bool after = start.at && *start.at > since;
    return {.wall = std::chrono::duration<double>(paintedAt - (after ? *start.at : since)).count(),
            .cpu = paintedCpu - (after ? start.cpu : sinceCpu)};
}

// The rows below the window come a frame at a time after the first: every row is built.
void allRows(quillory::SectionList& list) {
    while (!testing_support::findByName(list, "section-row-sec-199")) Gtk::Main::iteration(true);
    painted(list);
}

void BM_Decode(benchmark::State& state) {
    const std::string text = bigVisit().dump();
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double startCpu = threadCpuSeconds();
        auto record = vondi::InspectionRecord::fromJson(Json::parse(text));
        benchmark::DoNotOptimize(record);
        state.SetIterationTime(threadCpuSeconds() - startCpu);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
}

void BM_FirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* list = showList(host, w);
        state.SetIterationTime(std::chrono::duration<double>(painted(*list) - start).count());
        gtk_widget_destroy(GTK_WIDGET(w.scroller.get_child()->gobj()));
        drainEvents();
    }
}

void BM_PolledChange(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalWithin(state, "BM_Decode", 1.0);
    quillory::bench::goalAtMost(state, "of_decode", 1.0);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w;
    auto* list = showList(host, w);
    allRows(*list);
    auto controller = host.controller();
    int n = 0;
    double wall = 0, frames = 0, updates = 0, decodes = 0;
    for (auto _ : state) {
        // One entry gains a photo on the backend; the poll brings the whole record.
        Json& entry = host.visits.record("sv-bench")["entries"][1];
        entry["images"] = (++n % 2) ? Json::array({Json::object({{"id", "img-x"}})}) : Json::array();
        host.arrived.reset();
        auto refreshed = controller->refresh();
        // The list's own listener runs in the same turn as the one that notes the arrival.
        while (!host.arrived) Gtk::Main::iteration(true);
        const Clock::time_point updated = Clock::now();
        const double updatedCpu = threadCpuSeconds();
        // Then the frame it asked for, without the wait for the frame clock's tick.
        const FrameWork frame = nextFrameWork(*list, updated, updatedCpu);
        state.SetIterationTime(updatedCpu - host.arrivedCpu + frame.cpu);
        wall += std::chrono::duration<double>(updated - *host.arrived).count() + frame.wall;
        frames += frame.cpu;
        updates += updatedCpu - host.arrivedCpu + frame.cpu;
        while (!refreshed.isDone()) Gtk::Main::iteration(true);
        // The same reply decoded in the same iteration, so both see the machine alike.
        state.PauseTiming();
        const std::string reply = host.visits.record("sv-bench").dump();
        const double decodeStart = threadCpuSeconds();
        benchmark::DoNotOptimize(vondi::InspectionRecord::fromJson(Json::parse(reply)));
        decodes += threadCpuSeconds() - decodeStart;
        state.ResumeTiming();
    }
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
    // Of the CPU time, the frame's share.
    state.counters["frame_cpu_ms"] = 1e3 * frames / static_cast<double>(state.iterations());
    state.counters["decode_cpu_ms"] = 1e3 * decodes / static_cast<double>(state.iterations());
    state.counters["of_decode"] = updates / decodes;
}

void BM_DragStep(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w;
    auto* list = showList(host, w);
    allRows(*list);
    Gtk::Widget* handle = testing_support::findByName(*list, "section-handle-sec-2");
    if (!handle) return state.SkipWithError("no handle");
    testing_support::InputDriver input(w.window);
    const auto from = input.at(*handle);
    input.press(from);
    int step = 0;
    for (auto _ : state) {
        state.SetIterationTime(quillory::bench::workSeconds(*list, [&] { input.move({from.x, from.y + 4.0 * (++step % 40)}); }));
    }
    input.breakGrab();
}

}  // namespace

BENCHMARK(BM_Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PolledChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_DragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The advanced block of an item with 30 code compliance records and 5 KB of
// prose in each of its description, explanation, exclusions and cost
// explanation, 600 px wide. The block builds about a screenful at once and the
// rest over the frames after it: the figure is that first frame, built and laid
// out, in under 16 ms. The counters give the later frames: how many, their CPU
// time in all (their builds, layouts and paints, the first frame's paint too)
// and the worst of them.
//
//   xvfb-run -a build/bench/line_item_details_blocks_bench

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_prose_blocks.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;

void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::string prose(const std::string& topic) {
    std::string text;
    for (int paragraph = 0; text.size() < 5000; ++paragraph) {
        text += "**" + topic + " " + std::to_string(paragraph) + ".** The work covers the *north* and south walls, " +
                "with `2.4 m` studs at 600 centres, fixings and stopping to level 4.\n\n";
    }
    return text;
}

vondi::LineItemPtr richItem() {
    vondi::Json compliances = vondi::Json::array();
    for (int i = 0; i < 30; ++i) {
        compliances.push_back(vondi::Json::object({{"id", "c" + std::to_string(i)},
                                                   {"code", "NZBC B" + std::to_string(i)},
                                                   {"description", "Structure clause " + std::to_string(i)},
                                                   {"status", i % 3 == 0 ? "COMPLIANT" : "REQUIRED"}}));
    }
    return vondi::LineItem::fromJson(vondi::Json::object({{"id", "li-1"},
                                                          {"description", prose("Description")},
                                                          {"explanation", prose("Explanation")},
                                                          {"exclusions", prose("Exclusions")},
                                                          {"costExplanation", prose("Rate")},
                                                          {"codeCompliances", compliances}}));
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct LaterFrames {
    int frames = 0;
    double cpuMs = 0;
    double worstMs = 0;
};

int layOut(Gtk::Widget& widget, int width) {
    int minimum = 0;
    int natural = 0;
    widget.get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    widget.size_allocate(allocation);
    return natural;
}

void BM_BuildAdvancedBlock(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::OffscreenWindow window;
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // A window's height of it on screen, as in the panel: a frame paints what is in view.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_size_request(600, 1000);
    scroller->add(*host);
    window.add(*scroller);
    window.show_all();
    LineItemDetailsContext context;
    context.item = richItem();
    context.onUpdate = [](vondi::Json) { return engine::makeReadyFuture(); };
    context.dialogParent = host;
    context.ref = scope.ref();
    double buildMs = 0;
    double layoutMs = 0;
    LaterFrames later;
    // CPU time at each painted frame of the window, while the rest of the block comes in.
    std::vector<double> paints;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                                static_cast<std::vector<double>*>(data)->push_back(threadCpuMs());
                                            }),
                                            &paints);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Gtk::Widget* block = buildAdvanced(context);
        host->pack_start(*block, Gtk::PACK_SHRINK);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(layOut(*host, 600));
        const auto t2 = std::chrono::steady_clock::now();
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        layoutMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        paints.clear();
        const double start = threadCpuMs();
        bool gaveUp = false;
        const guint guard = g_timeout_add_seconds(10, +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        }, &gaveUp);
        while (!quillory::advancedBlockComplete(*block) && !gaveUp) g_main_context_iteration(nullptr, TRUE);
        if (!gaveUp) g_source_remove(guard);
        if (gaveUp) state.SkipWithError("the rest of the block never came");
        layOut(*host, 600);
        const double end = threadCpuMs();
        later.frames += static_cast<int>(paints.size());
        later.cpuMs += end - start;
        double previous = start;
        for (double at : paints) {
            later.worstMs = std::max(later.worstMs, at - previous);
            previous = at;
        }
        later.worstMs = std::max(later.worstMs, end - previous);
        host->remove(*block);
        delete block;
        drainLoop();
        state.ResumeTiming();
    }
    state.counters["build_ms"] = benchmark::Counter(buildMs, benchmark::Counter::kAvgIterations);
    state.counters["layout_ms"] = benchmark::Counter(layoutMs, benchmark::Counter::kAvgIterations);
    state.counters["later_frames"] = benchmark::Counter(later.frames, benchmark::Counter::kAvgIterations);
    state.counters["later_cpu_ms"] = benchmark::Counter(later.cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["worst_later_frame_ms"] = later.worstMs;
    g_signal_handler_disconnect(clock, painted);
    window.remove();
    drainLoop();
    container->dispose();
}
BENCHMARK(BM_BuildAdvancedBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

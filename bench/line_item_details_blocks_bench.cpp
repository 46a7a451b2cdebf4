// The advanced block of an item with 30 code compliance records and 5 KB of
// prose in each of its description, explanation, exclusions and cost
// explanation, 600 px wide in a scrolled window 1000 px tall. The block builds
// about a screenful at once and the rest over the frames after it. The figure:
// the CPU time from the start of its build to the end of the first frame that
// shows it (the window's layout and paint), under 16 ms. The counters give the
// later frames, up to the one that shows the last part: how many, their CPU
// time in all and the worst of them (each with the part built after the frame
// before, its layout and its paint).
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
#include <functional>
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
    LaterFrames later;
    // CPU time at each painted frame of the window.
    std::vector<double> paints;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                                static_cast<std::vector<double>*>(data)->push_back(threadCpuMs());
                                            }),
                                            &paints);
    // Waits for the frame clock; its waits cost no CPU time, which is what is counted.
    const auto pumpUntil = [&state](const std::function<bool()>& done) {
        bool gaveUp = false;
        const guint guard = g_timeout_add_seconds(10, +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        }, &gaveUp);
        while (!done() && !gaveUp) g_main_context_iteration(nullptr, TRUE);
        if (gaveUp) state.SkipWithError("no frame came");
        else g_source_remove(guard);
    };
    const auto nextPaint = [&] {
        const std::size_t seen = paints.size();
        pumpUntil([&] { return paints.size() > seen; });
    };
    nextPaint();
    for (auto _ : state) {
        paints.clear();
        const double start = threadCpuMs();
        Gtk::Widget* block = buildAdvanced(context);
        host->pack_start(*block, Gtk::PACK_SHRINK);
        buildMs += threadCpuMs() - start;
        // The first frame: the build, the window's layout and its paint.
        nextPaint();
        state.SetIterationTime((paints.front() - start) / 1e3);
        // Then each later frame up to the one that shows the block's last part.
        if (!quillory::advancedBlockComplete(*block)) {
            pumpUntil([&] { return quillory::advancedBlockComplete(*block); });
            nextPaint();
        }
        later.frames += static_cast<int>(paints.size()) - 1;
        for (std::size_t i = 1; i < paints.size(); ++i) {
            later.cpuMs += paints[i] - paints[i - 1];
            later.worstMs = std::max(later.worstMs, paints[i] - paints[i - 1]);
        }
        host->remove(*block);
        delete block;
        nextPaint();
    }
    state.counters["build_ms"] = benchmark::Counter(buildMs, benchmark::Counter::kAvgIterations);
    state.counters["later_frames"] = benchmark::Counter(later.frames, benchmark::Counter::kAvgIterations);
    state.counters["later_cpu_ms"] = benchmark::Counter(later.cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["worst_later_frame_ms"] = later.worstMs;
    g_signal_handler_disconnect(clock, painted);
    window.remove();
    drainLoop();
    container->dispose();
}
BENCHMARK(BM_BuildAdvancedBlock)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The take-off detail panel with a ladder of 5 measurements of 10 groups of
// four steps each, in a 640 × 800 window that scrolls it as the details view
// does. Goals: the panel built, laid out and painted under 16 ms; a
// step selected and its frame painted under 8 ms. Each iteration counts its own
// work up to the painted frame, not the wait for the frame clock's tick, and
// none of it is left for the next iteration; the lines that follow the first
// frame hold no main-loop turn beyond 50 ms.
//   xvfb-run -a build/bench/takeoff_detail_bench

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "bench/stall_watch.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace quillory;

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

LineItemTakeoffDetailInputs ladderInputs() {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-bench");
    in.item.name = "Bench item";
    in.item.unit = "m2";
    double total = 0;
    for (int m = 0; m < 5; ++m) {
        vondi::AssessmentMeasurement measurement("m" + std::to_string(m), "Wall " + std::to_string(m), 10, "m2");
        for (int g = 0; g < 10; ++g) {
            vondi::QuantityStep group("group");
            group.op = "+";
            group.label = "Bay " + std::to_string(g);
            for (int s = 0; s < 4; ++s) {
                vondi::QuantityStep step(s % 2 ? "number" : "measurement");
                step.op = s == 0 ? "+" : "*";
                step.value = 1.25 * (s + 1);
                step.unit = "m";
                step.tier = s % 2 ? "assumed" : "measured";
                group.steps.push_back(step);
            }
            measurement.steps.push_back(group);
        }
        total += measurement.value;
        in.item.measurements.push_back(measurement);
    }
    in.item.quantity = total;
    in.onJumpToMeasurement = [](const vondi::MeasurementRef&) {};
    return in;
}

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::Viewport viewport{Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>()};
    Setting() {
        vondi::provideAppTheme(window, vondi::AppTheme::build(std::nullopt, vondi::Brightness::light,
                                                              vondi::AppStyle::material, 1.0));
        window.set_default_size(640, 800);
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.add(viewport);
        window.add(scroller);
        window.show_all();
    }
    ~Setting() {
        scope.reset();
        container->dispose();
    }
};

void BM_LadderBuilt(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    const auto inputs = ladderInputs();
    // Once untimed: the fonts, glyphs and style sheets a first panel loads are the program's, not each panel's.
    auto* first = Gtk::manage(new LineItemTakeoffDetail(setting.scope->ref(), inputs));
    setting.viewport.add(*first);
    first->show();
    quillory::bench::painted(setting.window);
    setting.viewport.remove();
    delete first;
    settle();
    double longestStall = 0;
    for (auto _ : state) {
        LineItemTakeoffDetail* panel = nullptr;
        state.SetIterationTime(quillory::bench::workSeconds(setting.window, [&] {
            panel = Gtk::manage(new LineItemTakeoffDetail(setting.scope->ref(), inputs));
            setting.viewport.add(*panel);
            panel->show();
        }));
        {
            // The lines past the first frame follow in idle turns: none of them may hold up a frame long.
            quillory::bench::StallWatch watch;
            settle();
            quillory::bench::painted(setting.window);
            longestStall = std::max(longestStall, watch.longest);
        }
        setting.viewport.remove();
        delete panel;
        settle();
    }
    state.counters["fill_stall_ms"] = longestStall;
    quillory::bench::goalAtMost(state, "fill_stall_ms", 50);
}
BENCHMARK(BM_LadderBuilt)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StepSelected(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Setting setting;
    auto* panel = Gtk::manage(new LineItemTakeoffDetail(setting.scope->ref(), ladderInputs()));
    setting.viewport.add(*panel);
    panel->show();
    settle();
    int i = 0;
    quillory::bench::painted(setting.window);
    for (auto _ : state) {
        const std::string key = "q" + std::to_string(i % 5) + "_" + std::to_string(i % 10);
        state.SetIterationTime(quillory::bench::workSeconds(setting.window, [&] { panel->selectStep(key); }));
        ++i;
    }
    setting.viewport.remove();
    delete panel;
    settle();
}
BENCHMARK(BM_StepSelected)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "takeoff_detail_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The take-off detail panel of an item with 50 notes, 30 assumptions, 20
// inclusions and 20 related uses: built and laid out 600 px wide in under
// 16 ms (one frame), and exact mode switched (every block built again and
// laid out) in under 16 ms.
//
//   xvfb-run -a build/bench/takeoff_detail_bench

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace quillory;

void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

LineItemTakeoffDetailInputs longItem() {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-1");
    in.item.name = "Plasterboard walls";
    in.item.measurements = {vondi::AssessmentMeasurement("0xa1", "North wall", 12.5, "m")};
    for (int i = 0; i < 50; ++i) in.facts.notes.push_back("Note " + std::to_string(i) + " on {0xa1} * 1.000000 m");
    for (int i = 0; i < 30; ++i) in.facts.assumptions.push_back("Assumption " + std::to_string(i) + ".");
    for (int i = 0; i < 20; ++i) in.facts.inclusions.push_back("Included part " + std::to_string(i));
    for (int i = 0; i < 20; ++i) {
        vondi::MaterialUsage use;
        use.uid = "li-" + std::to_string(100 + i);
        use.usedIn = "Level " + std::to_string(i) + " walls";
        use.sellCost = 1234.5 + i;
        in.related.push_back(use);
    }
    in.facts.why = {"Walls on {0xa1} * 1"};
    in.facts.quantityFormula = "{0xa1} × 2.4";
    in.onOpenItem = [](const std::string&) {};
    in.onOpenResourceWindow = [] {};
    in.onOpenTodo = [](const AssessmentTodo&) {};
    in.onShowMarks = [](const std::set<std::string>&) {};
    return in;
}

int layOut(Gtk::Widget& widget, int width) {
    int minimum = 0;
    int natural = 0;
    widget.get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    widget.size_allocate(allocation);
    return natural;
}

void BM_BuildPanel(benchmark::State& state) {
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    const auto inputs = longItem();
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        const auto t0 = std::chrono::steady_clock::now();
        auto* panel = Gtk::manage(new LineItemTakeoffDetail(scope.ref(), inputs));
        window.add(*panel);
        window.show();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(layOut(*panel, 600));
        const auto t2 = std::chrono::steady_clock::now();
        state.counters["build_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["layout_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        window.remove();
        delete panel;
        drainLoop();
        state.ResumeTiming();
    }
    container->dispose();
}
BENCHMARK(BM_BuildPanel)->Unit(benchmark::kMillisecond);

void BM_SwitchExactMode(benchmark::State& state) {
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::OffscreenWindow window;
    auto* panel = Gtk::manage(new LineItemTakeoffDetail(scope.ref(), longItem()));
    window.add(*panel);
    window.show();
    layOut(*panel, 600);
    drainLoop();
    bool exact = false;
    for (auto _ : state) {
        exact = !exact;
        const auto t0 = std::chrono::steady_clock::now();
        panel->setExact(exact);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(layOut(*panel, 600));
        const auto t2 = std::chrono::steady_clock::now();
        state.counters["build_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["layout_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        drainLoop();
        state.ResumeTiming();
    }
    window.remove();
    delete panel;
    drainLoop();
    container->dispose();
}
BENCHMARK(BM_SwitchExactMode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The labour summary view over built summaries. Goals, in the optimised build
// pinned to two cores:
// - a summary of 2,000 rows in 200 trades, from the data to the first frame
//   of the view: under 100 ms;
// - opening a trade of 500 tasks, from the tap to the frame: under 16 ms;
// - "Show all 500 tasks", from the tap to the frame: under 50 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" taskset -c 0,1 build-rel/bench/labour_summary_bench \
//     --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/virtual_list.h"
#include "testing/loop.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using vondi::Json;

// Returns once nothing is pending: iteration(false) never blocks, so a frame that is not yet due
// is not waited for.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Each varying field follows from n, so runs are repeatable: task 9 is "li-9" on "Level 1", with
// cost 94 (85 + 9) and 3 hours (1 + 2).
Json task(int n) {
    return Json::object({{"uid", "li-" + std::to_string(n)}, {"name", "Task " + std::to_string(n) + " framing"},
                         {"usedIn", "Level " + std::to_string(n % 4)}, {"sellCost", 85.0 + n % 13},
                         {"labourHours", 1.0 + n % 7}});
}

// rows rows over trades trades, each row tasksPerRow tasks.
vondi::LabourSummary summaryOf(int rows, int trades, int tasksPerRow) {
    Json groups = Json::array();
    // Runs on across rows, so a uid is never repeated within a summary: with 100 tasks a row, row
    // 1 starts at "li-100".
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        Json tasks = Json::array();
        for (int t = 0; t < tasksPerRow; ++t) tasks.push_back(task(n++));
        // Rows are dealt round the trades, and the grade goes up after each round, so no two rows
        // share both. With 200 trades, row 405 is "trade_5", "grade 2"; with one trade, five rows
        // are grades 0 to 4 of "trade_0".
        groups.push_back(Json::object(
            {{"trade", "trade_" + std::to_string(r % trades)}, {"grade", "grade " + std::to_string(r / trades)},
             {"hours", 10.0 + r % 9}, {"personDays", 1.25}, {"cost", 900.0 + r % 37}, {"costShare", 0.0005},
             {"productive", Json::object({{"hours", 8}, {"cost", 700}})},
             {"nonProductive", Json::object({{"hours", 2}, {"cost", 200}})},
             {"timeTypes", Json::object({{"normal", Json::object({{"hours", 8}, {"cost", 700}})},
                                         {"overtime", Json::object({{"hours", 2}, {"cost", 300}})}})},
             {"children", std::move(tasks)}}));
    }
    return vondi::LabourSummary::fromJson(
        Json::object({{"groups", std::move(groups)}, {"labourCost", 1.8e6}, {"nonProductiveCostShare", 0.2}}));
}

// One window kept for a whole benchmark, with a view swapped in and out. The container is declared
// before the scope that refers to it, so it outlives that scope, and the destructor clears the
// view while both still exist.
struct Stage {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope root{*container};
    Gtk::Window window;
    bool painted = false;

    // The empty window is shown and its events run here, so that opening it does not count towards
    // a view's first frame.
    Stage() {
        window.set_default_size(1280, 800);
        window.show_all();
        drain();
    }
    ~Stage() { clear(); }
    // The window holds one child, so clear() must come between two calls. The returned pointer is
    // good until that clear().
    quillory::LabourSummaryView* place(vondi::LabourSummary summary) {
        auto* view = Gtk::manage(new quillory::LabourSummaryView(root.ref(), std::move(summary), nullptr));
        // Connected to run after the view's own draw handler, so painted means the view has drawn.
        // Returning false lets the drawing go on.
        view->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                painted = true;
                return false;
            },
            true);
        painted = false;
        window.add(*view);
        view->show_all();
        return view;
    }
    // Blocks between events instead of spinning. It relies on place() having reset painted;
    // otherwise an earlier view's frame would end the wait at once.
    void untilPainted() {
        while (!painted) Gtk::Main::iteration(true);
    }
    void clear() {
        if (Gtk::Widget* child = window.get_child()) {
            // The call is qualified because the window's own remove(), which takes no argument,
            // hides this one.
            window.Gtk::Container::remove(*child);
            delete child;
        }
        // Work left over from the removal runs now, not within the next view's time.
        drain();
    }
};

void BM_DataToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Stage stage;
    const auto summary = summaryOf(2000, 200, 1);
    for (auto _ : state) {
        // The time includes copying the summary, as place() takes it by value.
        stage.place(summary);
        stage.untilPainted();
        state.PauseTiming();
        stage.clear();
        state.ResumeTiming();
    }
}
// Wall time, because the loop may sleep while it waits for the frame, which CPU time would miss.
BENCHMARK(BM_DataToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_OpenATradeOf500Tasks(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Stage stage;
    auto* view = stage.place(summaryOf(5, 1, 100));
    stage.untilPainted();
    // Work still queued after the first frame would otherwise fall into the first timed toggle.
    drain();
    for (auto _ : state) {
        state.SetIterationTime(quillory::bench::workSeconds(*view, [&] { view->toggleExpanded("trade_0"); }));
        // Toggles the trade back, untimed, so that each timed toggle starts from the same state.
        view->toggleExpanded("trade_0");
        drain();
    }
}
BENCHMARK(BM_OpenATradeOf500Tasks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ShowAll500Tasks(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Stage stage;
    const auto summary = summaryOf(5, 1, 100);
    for (auto _ : state) {
        // A new view each time, so the tasks shown by the previous iteration are not already
        // there.
        auto* view = stage.place(summary);
        stage.untilPainted();
        view->toggleExpanded("trade_0");
        drain();
        state.SetIterationTime(quillory::bench::workSeconds(*view, [&] { view->showAllTasks("trade_0"); }));
        stage.clear();
    }
}
BENCHMARK(BM_ShowAll500Tasks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // No Gtk::Main object is made, so gtkmm's wrappers are set up by hand before the first widget.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The line-item tree over a generated tree of about 10,000 items (groups four
// levels deep: 10 x 5 x 5 x 4 groups, 9 items in each of the deepest).
// Goals on one core:
// - the build's derivations (sort, the three filters, visible rows and
//   selection states), everything expanded: under 5 ms;
// - a group expanded or collapsed, from the call to the frame drawn: under 16 ms;
// - a frame of the card list scrolling: under 16 ms;
// - "expand all" and the rebuild that follows: under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/hierarchical_line_items_list_bench

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

// Under callgrind with --instr-atstart=no only the timed calls run instrumented, so the
// untimed set-up (over a thousand rebuilds an iteration) runs at near native speed.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Items = std::vector<vondi::LineItemPtr>;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

vondi::LineItemPtr item(const std::string& id, const std::string& type, int order) {
    auto line = std::make_shared<vondi::LineItem>(id);
    line->name = (type == "GROUP" ? "Group " : "Item ") + id;
    line->lineItemType = type;
    line->orderKey = order;
    return line;
}

Items generatedTree(std::vector<std::string>* groupIds = nullptr) {
    const int fanout[] = {10, 5, 5, 4};
    int n = 0;
    Items roots;
    // Each level's groups, built top down with their own lists.
    std::vector<vondi::LineItem*> level;
    for (int i = 0; i < fanout[0]; ++i) {
        roots.push_back(item("g0-" + std::to_string(i), "GROUP", i));
        level.push_back(roots.back().get());
    }
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<vondi::LineItem*> next;
        for (vondi::LineItem* parent : level) {
            if (groupIds) groupIds->push_back(parent->id);
            const int count = depth < 4 ? fanout[depth] : 9;
            for (int i = count - 1; i >= 0; --i) {
                auto child = item("n" + std::to_string(n++), depth < 4 ? "GROUP" : "MATERIAL", i);
                if (depth == 4) {
                    child->tags = n % 3 == 0 ? "bench-a" : "bench-b";
                    if (n % 7 == 0) child->warningMessage = std::string("check the rate");
                    vondi::LineItemLastChange change;
                    change.seen = n % 2 == 0;
                    child->lastChange = change;
                }
                next.push_back(child.get());
                parent->childLineItems.push_back(std::move(child));
            }
        }
        level = std::move(next);
    }
    return roots;
}

void BM_Derivations(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    std::vector<std::string> groups;
    const Items tree = generatedTree(&groups);
    quillory::HierarchicalLineItemsListState list;
    list.expandedParentIds.insert(groups.begin(), groups.end());
    list.onCheckboxChanged(tree, "g0-3", quillory::LineItemSelectionState::ticked);
    list.warningsOnly = state.range(0) != 0;
    list.changedOnly = state.range(0) != 0;
    if (state.range(0) != 0) list.selectedTagKeys = {"bench-a"};
    std::size_t rows = 0;
    for (auto _ : state) {
        const Items shown = list.displayedTree(tree);
        rows = list.visibleRows(shown).size();
        list.selectionStates = list.computeSelectionStates(tree);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
// The lookup a toggle makes, for the group the tree lists last: every item is passed.
void BM_FindLastGroup(benchmark::State& state) {
    std::vector<std::string> groups;
    const Items tree = generatedTree(&groups);
    for (auto _ : state) benchmark::DoNotOptimize(quillory::LineItemsComponents::findLineItemByUid(tree, groups.back()));
}
BENCHMARK(BM_FindLastGroup)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Derivations)->Arg(0)->Arg(1)->ArgName("filters")->Unit(benchmark::kMillisecond);

// A shown list in cards mode over the tree.
struct Shown {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> root = std::make_unique<engine::ListenerScope>(*container);
    std::vector<std::string> groups;
    Items tree = generatedTree(&groups);
    Gtk::Window window;
    quillory::HierarchicalLineItemsList* list = nullptr;
    std::optional<std::chrono::steady_clock::time_point> drawn;

    Shown() {
        window.set_default_size(1280, 720);
        quillory::HierarchicalLineItemsListInputs inputs;
        inputs.items = tree;
        list = Gtk::manage(new quillory::HierarchicalLineItemsList(root->ref(), std::move(inputs)));
        // Stamped once the list has drawn its rows: the frame is drawn when its painting ends.
        list->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                if (!drawn) drawn = std::chrono::steady_clock::now();
                return false;
            },
            true);
        window.add(*list);
        window.show_all();
        watchPaints();
        // Drained events alone can end before the first frame: its after-frame work (the
        // outline rail's first build, rows measured there) would then land in a timed iteration.
        // A user's first click comes once the list is drawn and that work is done.
        for (int i = 0; i < 3; ++i) {
            drawn.reset();
            list->queue_draw();
            while (!drawn) Gtk::Main::iteration(true);
            drain();
        }
    }
    ~Shown() {
        if (paintClock) g_signal_handler_disconnect(paintClock, paintWatch);
        window.remove();
        delete list;
        drain();
    }
    // Work run after the drawing in the same frame (rows built after the frame),
    // summed over the timed frames: it is not in a frame's time, but it holds
    // off the next input, so it is reported beside it.
    double afterDraw = 0;
    // Seconds from start to the next frame drawn.
    double untilDrawn(std::chrono::steady_clock::time_point start) {
        drawn.reset();
        list->queue_draw();
        while (!drawn) Gtk::Main::iteration(true);
        afterDraw += std::chrono::duration<double>(std::chrono::steady_clock::now() - *drawn).count();
        return std::chrono::duration<double>(*drawn - start).count();
    }
    void reportAfterDraw(benchmark::State& state) const {
        state.counters["after_draw_ms"] = benchmark::Counter(afterDraw * 1000, benchmark::Counter::kAvgIterations);
    }
    // Untimed, before a click: a user's next click comes once the frames the last one set off
    // (rows built after it, measured in frames of their own) are drawn, and a frame interval has
    // passed since the last of them. Without it, GDK's frame clock holds the timed frame until
    // 16.7 ms after the last one began, so a faster call waits longer, and the last frame's idle
    // work runs inside the timed span.
    void settleBeforeClick() {
        drain();
        while (std::chrono::steady_clock::now() < lastPaint + std::chrono::milliseconds(20)) {
            drain();
            usleep(500);
        }
        drain();
    }
    std::chrono::steady_clock::time_point lastPaint;
    GdkFrameClock* paintClock = nullptr;
    gulong paintWatch = 0;
    void watchPaints() {
        paintClock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        if (!paintClock) return;
        paintWatch = g_signal_connect_data(
            paintClock, "after-paint",
            G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                static_cast<Shown*>(self)->lastPaint = std::chrono::steady_clock::now();
            }),
            this, nullptr, G_CONNECT_AFTER);
    }
    // Untimed, after a change made before a click: its frame drawn, then the settling above.
    void drawnThenSettled() {
        drawn.reset();
        list->queue_draw();
        while (!drawn) Gtk::Main::iteration(true);
        settleBeforeClick();
    }
};

// The timed part of each iteration, out of line so a profiler can collect it
// alone: valgrind --tool=callgrind --instr-atstart=no counts these calls only.
// Under `perf record --control=fd:CTL,ACK -D -1` with PERF_CTL_FD=CTL and PERF_ACK_FD=ACK set,
// perf records these calls only.
int perfFd(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : -1;
}
void perfControl(const char* command) {
    static const int control = perfFd("PERF_CTL_FD");
    static const int ack = perfFd("PERF_ACK_FD");
    if (control < 0) return;
    if (::write(control, command, std::strlen(command)) < 0) return;
    char reply[8];
    if (ack >= 0 && ::read(ack, reply, sizeof reply) < 0) return;
}
struct Instrumented {
    Instrumented() {
        perfControl("enable\n");
        CALLGRIND_START_INSTRUMENTATION;
    }
    ~Instrumented() {
        CALLGRIND_STOP_INSTRUMENTATION;
        perfControl("disable\n");
    }
};

[[gnu::noinline]] double measuredToggle(Shown& shown, const std::string& id, double& inCall) {
    const Instrumented instrumented;
    const auto start = std::chrono::steady_clock::now();
    shown.list->toggleExpansion(id);
    inCall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return shown.untilDrawn(start);
}

[[gnu::noinline]] double measuredScroll(Shown& shown, const Glib::RefPtr<Gtk::Adjustment>& adjustment, double value,
                                         double& inCall) {
    const Instrumented instrumented;
    const auto start = std::chrono::steady_clock::now();
    adjustment->set_value(value);
    inCall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return shown.untilDrawn(start);
}

[[gnu::noinline]] double measuredExpandAll(Shown& shown, double& inCall) {
    const Instrumented instrumented;
    const auto start = std::chrono::steady_clock::now();
    // The expand-all control opens every parent, then the list rebuilds once.
    shown.list->expandAll();
    inCall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return shown.untilDrawn(start);
}

void BM_ToggleToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    const int buildsBefore = shown.list->rowBuilds();
    const int recyclesBefore = shown.list->rowRecycles();
    double inCall = 0;
    // The first group, or the one the tree lists last (a search for it walks every item).
    const std::string id = state.range(0) == 0 ? "g0-0" : shown.groups.back();
    for (auto _ : state) {
        shown.settleBeforeClick();
        state.SetIterationTime(measuredToggle(shown, id, inCall));
    }
    // The part before the list gives the loop back: the rebuild and the rows it built and measured.
    state.counters["in_call_ms"] = benchmark::Counter(inCall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(shown.list->rows().size());
    state.counters["rows_built"] = benchmark::Counter(shown.list->rowBuilds() - buildsBefore, benchmark::Counter::kAvgIterations);
    state.counters["recycled"] =
        benchmark::Counter(shown.list->rowRecycles() - recyclesBefore, benchmark::Counter::kAvgIterations);
    shown.reportAfterDraw(state);
}
BENCHMARK(BM_ToggleToFrame)->Arg(0)->Arg(1)->ArgName("deep")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    // Every group open, in one rebuild rather than one per group.
    shown.list->expandAll();
    drain();
    auto* cards = shown.list->cardList();
    if (!cards) {
        state.SkipWithError("no card list");
        return;
    }
    auto adjustment = cards->get_vadjustment();
    double value = 0;
    double inCall = 0;
    const int buildsBefore = shown.list->rowBuilds();
    const int recyclesBefore = shown.list->rowRecycles();
    double slowest = 0;
    int overBudget = 0;
    for (auto _ : state) {
        value += 120;
        if (value > adjustment->get_upper() - adjustment->get_page_size()) value = 0;
        // Each step of the wheel comes once the last frame is drawn and its frame interval has
        // passed, as before a click; otherwise the frame clock's wait for that interval is timed.
        shown.settleBeforeClick();
        const double frame = measuredScroll(shown, adjustment, value, inCall);
        slowest = std::max(slowest, frame);
        if (frame >= 0.016) ++overBudget;
        state.SetIterationTime(frame);
    }
    state.counters["slowest_ms"] = slowest * 1000;
    // The share of frames that missed a 60 Hz frame's 16 ms.
    state.counters["over_16ms"] = benchmark::Counter(overBudget, benchmark::Counter::kAvgIterations);
    state.counters["in_call_ms"] = benchmark::Counter(inCall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rows_built"] =
        benchmark::Counter(shown.list->rowBuilds() - buildsBefore, benchmark::Counter::kAvgIterations);
    state.counters["recycled"] =
        benchmark::Counter(shown.list->rowRecycles() - recyclesBefore, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(shown.list->rows().size());
    state.counters["built"] = static_cast<double>(shown.list->builtCardCount());
    shown.reportAfterDraw(state);
}
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExpandAllThenRebuild(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    double inCall = 0;
    int built = 0;
    int recycled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& id : shown.groups) {
            if (shown.list->expandedIds().contains(id)) shown.list->toggleExpansion(id);
        }
        // The collapsed list is drawn and idle when "expand all" is clicked, as before a toggle.
        shown.drawnThenSettled();
        const int buildsBefore = shown.list->rowBuilds();
        const int recyclesBefore = shown.list->rowRecycles();
        state.ResumeTiming();
        state.SetIterationTime(measuredExpandAll(shown, inCall));
        built += shown.list->rowBuilds() - buildsBefore;
        recycled += shown.list->rowRecycles() - recyclesBefore;
    }
    state.counters["rows_built"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
    state.counters["recycled"] = benchmark::Counter(recycled, benchmark::Counter::kAvgIterations);
    state.counters["in_call_ms"] = benchmark::Counter(inCall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(shown.list->rows().size());
    shown.reportAfterDraw(state);
}
BENCHMARK(BM_ExpandAllThenRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

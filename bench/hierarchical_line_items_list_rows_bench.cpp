// The line-item tree's rows, paste and outline tracking. Goals on one core:
// - building one card row (a tick rebuilds it), to the row's widget: under 1 ms;
// - a spy pass over 1,000 outline nodes: under 1 ms;
// - the frame of an outline jump on a 10,000-item tree (the rebuild that
//   expands the way and the frame that draws it): under 16 ms;
// - planning a paste of 500 rows into 2,000 siblings: under 10 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/hierarchical_line_items_list_rows_bench

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_outline.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Items = std::vector<vondi::LineItemPtr>;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

vondi::LineItemPtr item(const std::string& id, const std::string& type, int order) {
    auto line = std::make_shared<vondi::LineItem>(id);
    line->name = (type == "GROUP" ? "Group " : "Item ") + id;
    line->lineItemType = type;
    line->orderKey = order;
    line->quantity = 3;
    line->unitPrice = 12.5;
    return line;
}

// 10 x 5 x 5 x 4 groups, 9 items in each of the deepest: about 10,000 items.
Items generatedTree() {
    const int fanout[] = {10, 5, 5, 4};
    int n = 0;
    Items roots;
    std::vector<vondi::LineItem*> level;
    for (int i = 0; i < fanout[0]; ++i) {
        roots.push_back(item("g0-" + std::to_string(i), "GROUP", (i + 1) * 1000));
        level.push_back(roots.back().get());
    }
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<vondi::LineItem*> next;
        for (vondi::LineItem* parent : level) {
            const int count = depth < 4 ? fanout[depth] : 9;
            for (int i = 0; i < count; ++i) {
                auto child = item("n" + std::to_string(n++), depth < 4 ? "GROUP" : "MATERIAL", (i + 1) * 1000);
                next.push_back(child.get());
                parent->childLineItems.push_back(std::move(child));
            }
        }
        level = std::move(next);
    }
    return roots;
}

void BM_PastePlan500Into2000(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    Items siblings;
    for (int i = 0; i < 2000; ++i) siblings.push_back(item("s" + std::to_string(i), "MATERIAL", (i + 1) * 1000));
    std::vector<quillory::LineItemPastedRow> rows(500);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = {{"name", "Row " + std::to_string(i)}, {"quantity", "2"}, {"unitPrice", "10"}, {"margin", "0.2"}};
    }
    const auto anchor = siblings[999];
    for (auto _ : state) {
        auto plan = quillory::planLineItemPaste(siblings, anchor, rows, "a1", false);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_PastePlan500Into2000)->Unit(benchmark::kMillisecond);

void BM_SpyPass1000Nodes(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    std::vector<std::string> ids;
    std::unordered_map<std::string, double> tops;
    for (int i = 0; i < 1000; ++i) {
        ids.push_back("g" + std::to_string(i));
        tops.emplace(ids.back(), i * 72.0 - 36000);
    }
    const auto rowTop = [&tops](const std::string& id) -> std::optional<double> {
        const auto at = tops.find(id);
        return at == tops.end() ? std::nullopt : std::optional<double>(at->second);
    };
    for (auto _ : state) benchmark::DoNotOptimize(quillory::resolveOutlineActiveId(ids, rowTop, 0));
}
BENCHMARK(BM_SpyPass1000Nodes)->Unit(benchmark::kMicrosecond);

struct ShownList {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope root{*container};
    Gtk::Window window;
    quillory::HierarchicalLineItemsList* list = nullptr;

    explicit ShownList(Items items) {
        window.set_default_size(1280, 720);
        quillory::HierarchicalLineItemsListInputs inputs;
        inputs.items = std::move(items);
        inputs.tableMode = false;
        inputs.onUpdate = [](vondi::LineItemPtr, std::map<std::string, vondi::Json>) { return engine::makeReadyFuture(); };
        list = Gtk::manage(new quillory::HierarchicalLineItemsList(root.ref(), std::move(inputs)));
        window.add(*list);
        window.show_all();
        for (int i = 0; i < 50; ++i) drain();
    }
    ~ShownList() {
        window.remove();
        drain();
    }
};

void BM_BuildOneCardRow(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    Items items;
    for (int i = 0; i < 20; ++i) items.push_back(item("i" + std::to_string(i), "MATERIAL", (i + 1) * 1000));
    ShownList shown(items);
    bool ticked = false;
    double cpu = 0;
    for (auto _ : state) {
        ticked = !ticked;
        const int before = shown.list->rowBuilds();
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // A tick changes the row's key: the list builds that one row again.
        shown.list->setChecked("i3", ticked ? quillory::LineItemSelectionState::ticked
                                            : quillory::LineItemSelectionState::unticked);
        while (shown.list->rowBuilds() == before) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += threadCpuSeconds() - cpuStart;
        drain();
    }
    // The build's own processor time: steadier than the wall clock on a loaded machine.
    state.counters["build_cpu_ms"] = benchmark::Counter(cpu * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildOneCardRow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OutlineJumpFrame10000(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    ShownList shown(generatedTree());
    std::optional<std::chrono::steady_clock::time_point> drawn;
    shown.list->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (!drawn) drawn = std::chrono::steady_clock::now();
            return false;
        },
        false);
    int i = 0;
    for (auto _ : state) {
        // A deep group each time, its ancestors closed before the jump.
        const std::string id = "n" + std::to_string(60 + (i++ % 200));
        shown.list->toggleExpansion("g0-" + std::to_string(i % 10));
        drain();
        drawn.reset();
        const auto start = std::chrono::steady_clock::now();
        shown.list->jumpToOutlineNode(id);
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
        while (shown.list->outlineJumpInFlight()) Gtk::Main::iteration(true);
    }
    state.counters["rows"] = static_cast<double>(shown.list->rows().size());
}
BENCHMARK(BM_OutlineJumpFrame10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The outline rail after a refresh: a new outline of 500 groups (100 top
// groups of four subgroups, every group with three items, every seventh
// item warned) handed to a shown rail with every parent open. Timed: the
// new outlineSpec (expanded set updated, rows rebuilt), the old rows destroyed on
// the idle turn, and the new rows measured as the next frame measures them.
// Goal on one core: under 16 ms.
//
//   xvfb-run -a build/bench/line_item_outline_rail_bench

#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::LineItemPtr;

LineItemPtr line(const std::string& id, const std::string& type, std::vector<LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->lineItemType = type;
    item->name = "Group " + id;
    item->childLineItems = std::move(children);
    return item;
}

std::vector<LineItemPtr> refreshedTree() {
    std::vector<LineItemPtr> roots;
    int n = 0;
    auto items = [&n](const std::string& prefix) {
        std::vector<LineItemPtr> out;
        for (int i = 0; i < 3; ++i) {
            auto item = line(prefix + "-i" + std::to_string(i), "MATERIAL");
            item->storedCost = 10.0 * (i + 1);
            if (++n % 7 == 0) item->warningMessage = std::string("check quantity");
            out.push_back(item);
        }
        return out;
    };
    for (int g = 0; g < 100; ++g) {
        const std::string top = "g" + std::to_string(g);
        std::vector<LineItemPtr> children = items(top);
        for (int s = 0; s < 4; ++s) {
            const std::string sub = top + "s" + std::to_string(s);
            children.push_back(line(sub, "GROUP", items(sub)));
        }
        roots.push_back(line(top, "GROUP", std::move(children)));
    }
    return roots;
}

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_RailRebuildAfterRefresh(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(300, 800);
    quillory::LineItemOutlineSpec outlineSpec;
    outlineSpec.title = "Outline";
    outlineSpec.expandAllInitially = true;
    outlineSpec.nodes = quillory::shareLineItemOutline(refreshedTree());
    auto* rail = Gtk::manage(new quillory::LineItemOutlineRail(scope.ref(), outlineSpec, [] {}));
    window.add(*rail);
    window.show_all();
    drain();
    // The old tree is the owner's to free, outside the rail's time.
    quillory::OutlineNodesPtr previous;
    for (auto _ : state) {
        state.PauseTiming();
        previous = outlineSpec.nodes;
        outlineSpec.nodes = quillory::shareLineItemOutline(refreshedTree());
        outlineSpec.activeId = "g" + std::to_string(state.iterations() % 100) + "s2";
        state.ResumeTiming();
        rail->setSpec(outlineSpec);
        drain();
        int minimum = 0;
        int natural = 0;
        rail->get_preferred_height_for_width(260, minimum, natural);
        benchmark::DoNotOptimize(natural);
    }
    window.hide();
    drain();
}
BENCHMARK(BM_RailRebuildAfterRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

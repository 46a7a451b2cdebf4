// The line-item tree's drags over a generated tree of about 10,000 items
// (groups four levels deep: 10 x 5 x 5 x 4 groups, 9 items in each of the
// deepest). Goals on one core:
// - the candidate parents for a selection of 500 items: under 5 ms;
// - a drag motion over a row, from the pointer event to the frame that shows
//   the insertion line: under 16 ms;
// - a drop reordering two siblings, from the drop to the frame that shows the
//   row in its new place, the batch edit answered at once by a loopback fake
//   (so the figure includes one loopback request): under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/hierarchical_line_items_list_drag_bench

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "bench/bench_goal.h"
#include "engine/async/task_scope.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/widget_signals.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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

Items generatedTree(std::vector<std::string>* leafIds = nullptr) {
    const int fanout[] = {10, 5, 5, 4};
    int n = 0;
    Items roots;
    std::vector<vondi::LineItem*> level;
    for (int i = 0; i < fanout[0]; ++i) {
        roots.push_back(item("g0-" + std::to_string(i), "GROUP", i));
        level.push_back(roots.back().get());
    }
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<vondi::LineItem*> next;
        for (vondi::LineItem* parent : level) {
            const int count = depth < 4 ? fanout[depth] : 9;
            for (int i = 0; i < count; ++i) {
                auto child = item("n" + std::to_string(n++), depth < 4 ? "GROUP" : "MATERIAL", (i + 1) * 1000);
                if (depth == 4 && leafIds) leafIds->push_back(child->id);
                next.push_back(child.get());
                parent->childLineItems.push_back(std::move(child));
            }
        }
        level = std::move(next);
    }
    return roots;
}

void BM_AvailableMoveTargets(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    std::vector<std::string> leaves;
    const Items tree = generatedTree(&leaves);
    std::unordered_set<std::string> ids;
    // 500 items spread over the tree.
    for (std::size_t i = 0; i < leaves.size() && ids.size() < 500; i += leaves.size() / 500) ids.insert(leaves[i]);
    std::size_t options = 0;
    for (auto _ : state) {
        options = quillory::_availableMoveTargets(tree, ids).size();
        benchmark::DoNotOptimize(options);
    }
    state.counters["selected"] = static_cast<double>(ids.size());
    state.counters["options"] = static_cast<double>(options);
}
BENCHMARK(BM_AvailableMoveTargets)->Unit(benchmark::kMillisecond);

template <typename W>
W* firstOf(Gtk::Widget& root, const std::string& prefix, int skip = 0) {
    std::vector<Gtk::Widget*> stack{&root};
    while (!stack.empty()) {
        Gtk::Widget* widget = stack.back();
        stack.pop_back();
        const char* key = engine::ui::testKeyOf(*widget);
        if (auto* typed = dynamic_cast<W*>(widget); typed && key && std::string_view(key).starts_with(prefix)) {
            if (skip-- == 0) return typed;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            const auto children = container->get_children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    return nullptr;
}

void BM_DragMotionToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope root(*container);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    quillory::HierarchicalLineItemsListInputs inputs;
    inputs.items = generatedTree();
    inputs.tableMode = false;
    auto* list = Gtk::manage(new quillory::HierarchicalLineItemsList(root.ref(), std::move(inputs)));
    window.add(*list);
    window.show_all();
    for (int i = 0; i < 50; ++i) drain();
    list->expandAll();
    // The expanded rows come over later turns: on a loaded machine fifty drains can end before them,
    // and a repetition skipped for want of rows stops the whole program.
    Gtk::Widget* fromRow = nullptr;
    Gtk::Widget* overRow = nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
        drain();
        fromRow = firstOf<Gtk::Widget>(*list, "line_item_drop_target_", 6);
        overRow = firstOf<Gtk::Widget>(*list, "line_item_drop_target_", 3);
        if (fromRow && overRow && quillory::_lineItemDropRowOf(*fromRow) && quillory::_lineItemDropRowOf(*overRow) &&
            list->dragSession())
            break;
        g_usleep(1000);
    }
    auto* dragged = fromRow ? quillory::_lineItemDropRowOf(*fromRow) : nullptr;
    if (!dragged || !overRow || !quillory::_lineItemDropRowOf(*overRow) || !list->dragSession()) {
        state.SkipWithError("no rows");
        return;
    }
    std::optional<std::chrono::steady_clock::time_point> drawn;
    Gtk::Widget* over = overRow;
    Gtk::Widget* from = fromRow;
    over->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (!drawn) drawn = std::chrono::steady_clock::now();
            return false;
        },
        false);
    auto* session = list->dragSession();
    // A press on the row's handle (at its top-left corner), in the row's coordinates.
    session->press(*dragged, 4, 4, false);
    session->motion(10, 10);
    int x = 0, y = 0;
    bool top = false;
    for (auto _ : state) {
        top = !top;
        // Alternately the top and bottom band of the row: the line moves each time.
        over->translate_coordinates(*from, 200, top ? 2 : over->get_allocated_height() - 2, x, y);
        drawn.reset();
        const auto start = std::chrono::steady_clock::now();
        session->motion(x, y);
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
    }
    session->cancel();
    state.counters["rows"] = static_cast<double>(list->rows().size());
    window.remove();
    drain();
}
BENCHMARK(BM_DragMotionToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DropReorderToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    testing_support::FakeBackend backend;
    backend.on("PUT", "/go-api/line-items/batch-edit",
               testing_support::Reply::json(200, vondi::Json::object({{"items", vondi::Json::array()}})));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("bench");
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope root(*container);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    quillory::HierarchicalLineItemsListInputs inputs;
    inputs.items = generatedTree();
    inputs.tableMode = false;
    // The deepest group of the first branch: its first two items swap places.
    vondi::LineItemPtr group = inputs.items.front();
    while (!group->childLineItems.empty() && !group->childLineItems.front()->childLineItems.empty()) {
        group = group->childLineItems.front();
    }
    const auto first = group->childLineItems[0], second = group->childLineItems[1];
    auto* list = Gtk::manage(new quillory::HierarchicalLineItemsList(root.ref(), std::move(inputs)));
    std::optional<std::chrono::steady_clock::time_point> drawn;
    bool settled = false;
    list->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (settled && !drawn) drawn = std::chrono::steady_clock::now();
            return false;
        },
        false);
    window.add(*list);
    window.show_all();
    for (int i = 0; i < 50; ++i) drain();
    list->expandAll();
    for (int i = 0; i < 50; ++i) drain();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        drawn.reset();
        settled = false;
        const auto start = std::chrono::steady_clock::now();
        auto drop = list->dropRelativeTo(flip ? first : second, flip ? second : first,
                                         quillory::_LineItemDropPosition::below);
        while (!drop.isDone()) Gtk::Main::iteration(true);
        settled = true;
        list->queue_draw();
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
    }
    state.counters["rows"] = static_cast<double>(list->rows().size());
    window.remove();
    drain();
}
BENCHMARK(BM_DropReorderToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

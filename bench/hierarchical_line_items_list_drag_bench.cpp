// The line-item tree's drags over a generated tree of about 10,000 items
// (groups four levels deep: 10 x 5 x 5 x 4 groups, 9 items in each of the
// deepest). Goals on one core:
// - the candidate parents for a selection of 500 items: under 5 ms;
// - a drag motion over a row, from the pointer event to the frame that shows
//   the insertion line: under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/hierarchical_line_items_list_drag_bench

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/line_item.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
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
        if (auto* typed = dynamic_cast<W*>(widget); typed && widget->get_name().raw().rfind(prefix, 0) == 0) {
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
    for (int i = 0; i < 50; ++i) drain();
    auto* from = firstOf<quillory::_DraggableLineItemRow>(*list, "line_item_drop_target_", 6);
    auto* over = firstOf<quillory::_DraggableLineItemRow>(*list, "line_item_drop_target_", 3);
    if (!from || !over || !list->dragSession()) {
        state.SkipWithError("no rows");
        return;
    }
    std::optional<std::chrono::steady_clock::time_point> drawn;
    over->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (!drawn) drawn = std::chrono::steady_clock::now();
            return false;
        },
        false);
    auto& handle = *from->handle();
    auto* session = list->dragSession();
    session->press(handle, 4, 4, false);
    session->motion(10, 10);
    int x = 0, y = 0;
    bool top = false;
    for (auto _ : state) {
        top = !top;
        // Alternately the top and bottom band of the row: the line moves each time.
        over->translate_coordinates(handle, 200, top ? 2 : over->get_allocated_height() - 2, x, y);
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

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

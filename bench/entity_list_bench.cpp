// A page of 50 simple cards in the entity-list collection's grid, re-laid out
// across the 700 px boundary (its gap and column rule change there), against
// the same 50 widgets in a plain Gtk::Grid laid out at the same widths in the
// same run. Goal: the collection within 2x of the plain grid.
//
// The list body over 10,000 records in grid mode at 1,440 px, two labels a
// card: a page change, and the records replaced by 9,000 (back to page 1),
// each the whole update until laid out again, within 1.5x of building the
// same 24 cards into a plain Gtk::Grid and laying that out, and under 16 ms.
// The body's first frame with 24 entity cards at 1,440 px: under 100 ms.
//
// The toolbar (scope tabs, two filters, the toggle, one action) re-laid out
// across its 700 px boundary, and handed new filter values: each under 4 ms
// and within 2x of the same widgets in a plain Gtk::Box in the same run.
//   xvfb-run -a build/bench/entity_list_bench

#include "bench/bench_goal.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCards = 50;

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void layOut(Gtk::Window& window, int width, int height) {
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

// Alternates the window between 699 and 700 px; beforeLayout(narrow) runs first.
void acrossTheBoundary(benchmark::State& state, Gtk::Window& window, const std::function<void(bool)>& beforeLayout) {
    window.show_all();
    layOut(window, 700, 4000);
    settle();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        beforeLayout(narrow);
        // The allocation tells the grid; its cards move on the idle turn, then it lays out again.
        layOut(window, narrow ? 699 : 700, 4000);
        settle();
        layOut(window, narrow ? 699 : 700, 4000);
    }
}

Gtk::Widget* simpleCard(int index) {
    return Gtk::manage(new vondi::EntityCard({.listKey = "bench_list",
                                              .gridKey = "bench_grid",
                                              .title = "Record " + std::to_string(index),
                                              .layout = vondi::EntityCardLayout::grid}));
}

void BM_CollectionGridAcross700(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGridAcross700", 2);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::vector<int> items(kCards);
    for (int i = 0; i < kCards; ++i) items[i] = i;
    auto* collection = vondi::EntityCollection::of(
        items, vondi::EntityViewMode::grid, [](int i, vondi::EntityCardLayout) { return simpleCard(i); }, 1, 1, nullptr);
    window.add(*collection);
    acrossTheBoundary(state, window, [](bool) {});
}
BENCHMARK(BM_CollectionGridAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainGridAcross700(benchmark::State& state) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_homogeneous(true);
    for (int i = 0; i < kCards; ++i) grid->attach(*simpleCard(i), i % 2, i / 2);
    window.add(*grid);
    acrossTheBoundary(state, window, [grid](bool narrow) {
        grid->set_column_spacing(narrow ? 10 : 16);
        grid->set_row_spacing(narrow ? 10 : 16);
    });
}
BENCHMARK(BM_PlainGridAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

constexpr int kWide = 1440;

// A card of two labels, as a simple list's.
Gtk::Widget* twoLabelCard(int record) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    card->pack_start(*Gtk::make_managed<Gtk::Label>("Record " + std::to_string(record)), false, false);
    card->pack_start(*Gtk::make_managed<Gtk::Label>("Line " + std::to_string(record % 97)), false, false);
    return card;
}

std::vector<int> numbered(int count) {
    std::vector<int> out(count);
    for (int i = 0; i < count; ++i) out[i] = i;
    return out;
}

// Laid out at width, then once more after the idle turn's work (a grid
// re-arranged for its width, children let go).
void relayout(Gtk::Window& window, int width) {
    layOut(window, width, 4000);
    settle();
    layOut(window, width, 4000);
    settle();
}

Gtk::Widget* findNamed(Gtk::Widget& root, const char* name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

struct ListBody {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    vondi::EntityListView<int>* view = nullptr;

    ListBody(vondi::EntityListView<int>::Items items,
             std::function<Gtk::Widget*(int, vondi::EntityCardLayout)> card) {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        // The window is up at its width before the list comes, as when a screen opens.
        window.show_all();
        layOut(window, kWide, 4000);
        vondi::EntityListViewOptions options;
        options.viewModeKey = "bench_list";
        options.noun = "records";
        view = Gtk::manage(new vondi::EntityListView<int>(
            scope.ref(), std::move(options), std::move(items),
            [card](Gtk::Widget&, const int& record, vondi::EntityCardLayout layout) { return card(record, layout); }));
        window.add(*view);
        view->show_all();
    }
};

void BM_ListBodyPageChange(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGrid24Cards", 1.5);
    quillory::bench::goalMs(state, 16);
    ListBody body(vondi::EntityListView<int>::Items::data(numbered(10000)),
                  [](int record, vondi::EntityCardLayout) { return twoLabelCard(record); });
    relayout(body.window, kWide);
    relayout(body.window, kWide);
    if (!body.view->collection() || body.view->collection()->mode() != vondi::EntityViewMode::grid) {
        state.SkipWithError("the list is not in grid mode");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        auto* arrow = dynamic_cast<Gtk::Button*>(
            findNamed(*body.view, forward ? "entity_pagination_next" : "entity_pagination_previous"));
        arrow->clicked();
        forward = !forward;
        relayout(body.window, kWide);
    }
}
BENCHMARK(BM_ListBodyPageChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ListBodyItemsReplaced(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGrid24Cards", 1.5);
    quillory::bench::goalMs(state, 16);
    const auto tenThousand = vondi::EntityListView<int>::Items::data(numbered(10000));
    const auto nineThousand = vondi::EntityListView<int>::Items::data(numbered(9000));
    ListBody body(tenThousand, [](int record, vondi::EntityCardLayout) { return twoLabelCard(record); });
    relayout(body.window, kWide);
    relayout(body.window, kWide);
    bool nine = true;
    for (auto _ : state) {
        body.view->setItems(nine ? nineThousand : tenThousand);
        nine = !nine;
        relayout(body.window, kWide);
    }
}
BENCHMARK(BM_ListBodyItemsReplaced)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The yardstick: the same 24 two-label cards built into a new plain grid of
// the columns the list takes at this width, in place of the last one.
void BM_PlainGrid24Cards(benchmark::State& state) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*slot);
    window.show_all();
    relayout(window, kWide);
    const auto metrics = vondi::entityGridMetrics(kWide);
    Gtk::Grid* grid = nullptr;
    int first = 0;
    for (auto _ : state) {
        if (grid) slot->remove(*grid), delete grid;
        grid = Gtk::manage(new Gtk::Grid());
        grid->set_column_homogeneous(true);
        grid->set_column_spacing(metrics.gap);
        grid->set_row_spacing(metrics.gap);
        for (int i = 0; i < 24; ++i) grid->attach(*twoLabelCard(first + i), i % metrics.columns, i / metrics.columns);
        first = first == 0 ? 24 : 0;
        slot->pack_start(*grid, false, false);
        grid->show_all();
        relayout(window, kWide);
    }
}
BENCHMARK(BM_PlainGrid24Cards)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A list body of 24 entity cards, from nothing to its first frame drawn, in
// a window already up at 1,440 px (a screen opening).
void BM_ListBodyFirstFrame24Cards(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*slot);
    window.show_all();
    relayout(window, kWide);
    const auto items = vondi::EntityListView<int>::Items::data(numbered(24));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWide, 1200);
    for (auto _ : state) {
        vondi::EntityListViewOptions options;
        options.viewModeKey = "bench_list";
        options.noun = "records";
        auto* view = Gtk::manage(new vondi::EntityListView<int>(
            scope.ref(), std::move(options), items, [](Gtk::Widget&, const int& record, vondi::EntityCardLayout layout) {
                return Gtk::manage(new vondi::EntityCard({.listKey = "bench_list",
                                                          .gridKey = "bench_grid",
                                                          .title = "Record " + std::to_string(record),
                                                          .layout = layout,
                                                          .description = std::string("Roof and two bathrooms")}));
            }));
        slot->pack_start(*view, true, true);
        view->show_all();
        relayout(window, kWide);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        state.PauseTiming();
        slot->remove(*view);
        delete view;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListBodyFirstFrame24Cards)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();


std::vector<vondi::EntityListFilterModel> benchFilters(int round) {
    vondi::EntityListFilter<int> type{"Type", round % 3, {{0, "All types"}, {1, "Commercial"}, {2, "Home"}},
                                      [](const int&) {}};
    vondi::EntityListFilter<int> sort{"Sort", round % 2, {{0, "Newest"}, {1, "Oldest"}}, [](const int&) {}};
    return {type.model(), sort.model()};
}

struct ToolbarBench {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    vondi::EntityListToolbar* toolbar = nullptr;

    ToolbarBench() {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        auto* tabs = Gtk::manage(new vondi::EntityListOwnershipTabs(scope.ref(), "bench", "My properties", true, 63, 5));
        toolbar = Gtk::manage(new vondi::EntityListToolbar(scope.ref(), "Search properties", [](const std::string&) {},
                                                           tabs, benchFilters(1), "bench",
                                                           {Gtk::make_managed<Gtk::Button>("Add property")}));
        window.add(*toolbar);
        window.show_all();
    }
};

// The same widgets in one plain box: tabs, a field, two filter buttons, the toggle, an action.
struct PlainToolbarBench {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    Gtk::Box* box = nullptr;
    Gtk::Box* filters = nullptr;

    PlainToolbarBench() {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        box->pack_start(*Gtk::manage(new vondi::EntityListOwnershipTabs(scope.ref(), "bench", "My properties", true, 63, 5)),
                        false, false);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_placeholder_text("Search properties");
        box->pack_start(*entry, true, true);
        filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->pack_start(*filters, false, false);
        box->pack_start(*Gtk::manage(new vondi::EntityViewModeToggle(scope.ref(), "bench")), false, false);
        box->pack_start(*Gtk::make_managed<Gtk::Button>("Add property"), false, false);
        setFilters(1);
        window.add(*box);
        window.show_all();
    }
    void setFilters(int round) {
        for (Gtk::Widget* old : filters->get_children()) filters->remove(*old), delete old;
        for (const auto& f : benchFilters(round)) {
            auto* button = Gtk::manage(new vondi::EntityListFilterButton(f.label, f.optionLabels, f.selectedIndex,
                                                                         f.isActive, f.pick, f.selectedLabel));
            filters->pack_start(*button, false, false);
            button->show_all();
        }
    }
};

void BM_ToolbarAcross700(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    quillory::bench::goalWithin(state, "BM_PlainToolbarBoxAcross700", 2);
    ToolbarBench bench;
    acrossTheBoundary(state, bench.window, [](bool) {});
}
BENCHMARK(BM_ToolbarAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainToolbarBoxAcross700(benchmark::State& state) {
    PlainToolbarBench bench;
    acrossTheBoundary(state, bench.window, [](bool) {});
}
BENCHMARK(BM_PlainToolbarBoxAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ToolbarNewFilters(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    quillory::bench::goalWithin(state, "BM_PlainToolbarBoxNewFilters", 2);
    ToolbarBench bench;
    relayout(bench.window, 1000);
    int round = 0;
    for (auto _ : state) {
        bench.toolbar->setFilters(benchFilters(++round));
        relayout(bench.window, 1000);
    }
}
BENCHMARK(BM_ToolbarNewFilters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainToolbarBoxNewFilters(benchmark::State& state) {
    PlainToolbarBench bench;
    relayout(bench.window, 1000);
    int round = 0;
    for (auto _ : state) {
        bench.setFilters(++round);
        relayout(bench.window, 1000);
    }
}
BENCHMARK(BM_PlainToolbarBoxNewFilters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "entity_list_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

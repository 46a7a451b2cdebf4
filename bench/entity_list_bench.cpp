// A page of 50 simple cards in the entity-list collection's grid, re-laid out
// across the 700 px boundary (its gap and column rule change there), against
// the same 50 widgets in a plain Gtk::Grid laid out at the same widths in the
// same run. Goal: the collection within 2x of the plain grid.
//   xvfb-run -a build/bench/entity_list_bench

#include "bench/bench_goal.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <functional>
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

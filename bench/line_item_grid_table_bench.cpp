// The line-item grid over a generated estimate of 10,000 rows (three group
// levels, dependency sections, long names, citations, changed quantities,
// lit and selected rows). Goals on one core:
// - a frame painted onto a 1280 × 720 image surface after scrolling by one
//   row, by a page and to the end: under 16 ms each;
// - a scripted 2 s scroll on the display, adjustment change to the end of
//   its paint: worst frame under 16 ms (the "worst_ms" counter);
// - from 10,000 row data to the first frame: under 100 ms;
// - synchronising a list with one changed item: under 5 ms; a reordered list: under 20 ms;
// - hit-testing the zone under the pointer: under 0.1 ms;
// - parsing and checking a pasted block of 1,000 lines of 8 cells: under 10 ms;
// - from a debounce firing to onUpdate called, the host handing over the
//   10,000 rows with the item changed, and the next frame painted with the
//   progress ring: under 16 ms;
// - holding Down over 100 rows, a frame per step: worst frame under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/line_item_grid_table_bench

#include "app/screens/assessments/widgets/line_items/demo/line_item_grid_table_sample.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_texts.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::LineItemGridTable;
using quillory::LineItemGridTableSettings;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

LineItemGridTableSettings sampleSettings() {
    quillory::LineItemGridTableSample sample = quillory::lineItemGridTableSample(10000);
    LineItemGridTableSettings settings;
    settings.rows = std::move(sample.rows);
    settings.selectedIds = std::move(sample.selectedIds);
    settings.litIds = std::move(sample.litIds);
    settings.dragHandleFor = [](const quillory::LineItemTableRowData& row) { return !row.isDependencyHeader; };
    return settings;
}

// A shown table of the sample in a 1280 × 720 window.
struct Shown {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope{*container};
    Gtk::Window window;
    LineItemGridTable* table = nullptr;

    explicit Shown(LineItemGridTableSettings settings) {
        window.set_default_size(1280, 720);
        table = Gtk::manage(new LineItemGridTable(scope.ref(), std::move(settings)));
        window.add(*table);
        window.show_all();
        while (table->grid()->body().get_allocated_height() < 600) Gtk::Main::iteration(true);
        drain();
    }
    ~Shown() {
        window.hide();
        drain();
    }
    engine::ui::DataGrid& grid() { return *table->grid(); }
};

void paintAfterScroll(benchmark::State& state, double (*offsetFor)(engine::ui::DataGridStateManager&, int)) {
    Shown shown(sampleSettings());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    auto& manager = shown.grid().stateManager();
    int step = 0;
    for (auto _ : state) {
        manager.jumpTo(offsetFor(manager, step++));
        shown.grid().paintTo(cr, 1280, 720);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_FrameAfterOneRow(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    paintAfterScroll(state, [](engine::ui::DataGridStateManager& m, int step) {
        return std::fmod(step * 44.0, m.maxScrollExtent());
    });
}
void BM_FrameAfterOnePage(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    paintAfterScroll(state, [](engine::ui::DataGridStateManager& m, int step) {
        return std::fmod(step * 678.0, m.maxScrollExtent());
    });
}
void BM_FrameAtTheEnd(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    paintAfterScroll(state, [](engine::ui::DataGridStateManager& m, int step) {
        return step % 2 ? m.maxScrollExtent() : m.maxScrollExtent() - 44;
    });
}

// 120 frames over 2 s of scrolling through the whole estimate, the offset set
// in the frame clock's update phase as kinetic scrolling does: each frame from
// the adjustment change to the end of the grid's draw on the display.
void BM_ScriptedScrollWorstFrame(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "worst_ms", 16);
    Shown shown(sampleSettings());
    auto& grid = shown.grid();
    using Clock = std::chrono::steady_clock;
    struct Run {
        engine::ui::DataGrid* grid = nullptr;
        int frame = 0;
        bool changed = false;
        Clock::time_point start;
        double worst = 0, total = 0;
    } run;
    run.grid = &grid;
    // After the grid's own children (the body) have painted.
    grid.signal_draw().connect(
        [&run](const Cairo::RefPtr<Cairo::Context>&) {
            if (!run.changed) return false;
            run.changed = false;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - run.start).count();
            run.worst = std::max(run.worst, ms);
            run.total += ms;
            return false;
        },
        true);
    double worst = 0;
    for (auto _ : state) {
        run.frame = 0;
        run.worst = run.total = 0;
        const guint tick = gtk_widget_add_tick_callback(
            GTK_WIDGET(grid.gobj()),
            [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                auto* r = static_cast<Run*>(data);
                if (r->changed) return G_SOURCE_CONTINUE;  // the last change is not painted yet
                if (r->frame >= 120) return G_SOURCE_CONTINUE;
                ++r->frame;
                r->start = Clock::now();
                r->changed = true;
                auto& manager = r->grid->stateManager();
                r->grid->verticalAdjustment().set_value(manager.maxScrollExtent() * r->frame / 120.0);
                return G_SOURCE_CONTINUE;
            },
            &run, nullptr);
        while (run.frame < 120 || run.changed) Gtk::Main::iteration(true);
        gtk_widget_remove_tick_callback(GTK_WIDGET(grid.gobj()), tick);
        worst = std::max(worst, run.worst);
        state.SetIterationTime(run.total / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}

void BM_RowDataToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    window.show();
    drain();
    for (auto _ : state) {
        state.PauseTiming();
        LineItemGridTableSettings settings = sampleSettings();
        state.ResumeTiming();
        auto* table = Gtk::manage(new LineItemGridTable(scope.ref(), std::move(settings)));
        bool drawn = false;
        table->signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>&) {
                drawn = true;
                return false;
            },
            true);
        window.add(*table);
        table->show_all();
        while (!drawn) Gtk::Main::iteration(true);
        state.PauseTiming();
        window.remove();
        delete table;
        drain();
        state.ResumeTiming();
    }
    window.hide();
    drain();
}

void synchronise(benchmark::State& state, bool reorder) {
    Shown shown(sampleSettings());
    LineItemGridTableSettings settings = shown.table->settings();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LineItemGridTableSettings next = settings;
        if (reorder) {
            std::rotate(next.rows.begin() + 100, next.rows.begin() + 101 + (n % 50), next.rows.begin() + 5000);
        } else {
            auto changed = std::make_shared<vondi::LineItem>(*next.rows[500 + n % 100].item);
            changed->name = "Renamed " + std::to_string(n);
            next.rows[500 + n % 100].item = changed;
        }
        ++n;
        shown.table->setSettings(std::move(next));
        state.ResumeTiming();
        shown.table->synchronizeRows();
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}
void BM_SynchroniseOneChangedItem(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    synchronise(state, false);
}
void BM_SynchroniseReorderedList(benchmark::State& state) {
    quillory::bench::goalMs(state, 20);
    synchronise(state, true);
}

void BM_HitTestZoneUnderPointer(benchmark::State& state) {
    quillory::bench::goalMs(state, 0.1);
    Shown shown(sampleSettings());
    auto& grid = shown.grid();
    grid.stateManager().jumpTo(44 * 5000);
    int n = 0;
    for (auto _ : state) {
        // Across the name cells of the visible rows, where most zones are.
        const double x = 10 + (n * 7) % 340;
        const double y = 42 + (n * 13) % 660;
        ++n;
        benchmark::DoNotOptimize(grid.zoneAt(x, y));
    }
}

void BM_PastePlanThousandLines(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += "Item " + std::to_string(i) + "\t1,250.5\tm2\t" + std::to_string(i % 90) +
                ".25\t\t25\t" + std::to_string(i) + "\t\n";
    }
    const std::vector<std::string> columns = {"name", "quantity", "unit", "unitPrice",
                                              "sources", "margin", "cost", "actions"};
    for (auto _ : state) {
        auto plan = quillory::planLineItemGridPaste(text, columns, 0, 0, true);
        if (plan.error || plan.newRows.size() != 1000) state.SkipWithError("the block was refused");
        benchmark::DoNotOptimize(plan);
    }
}

void BM_DebounceToSavedFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    LineItemGridTableSettings settings = sampleSettings();
    Shown* shownPtr = nullptr;
    // The host applies the change to its copy of the list and hands the rows over at once.
    settings.onUpdate = [&shownPtr](vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) {
        LineItemGridTableSettings next = shownPtr->table->settings();
        for (auto& row : next.rows) {
            if (row.isDependencyHeader || !row.item || row.item->id != item->id) continue;
            auto changed = std::make_shared<vondi::LineItem>(*row.item);
            changed->quantity = changes["quantity"].get<double>();
            row.item = changed;
            break;
        }
        shownPtr->table->setSettings(std::move(next));
        shownPtr->table->synchronizeRows();
        return engine::makeReadyFuture();
    };
    Shown shown(std::move(settings));
    shownPtr = &shown;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto& row = shown.table->settings().rows[3 + (n % 10)];
        const std::string id = row.item->id;
        shown.table->state().pendingEdits[id]["quantity"] = 2.0 + n++;
        state.ResumeTiming();
        benchmark::DoNotOptimize(shown.table->sendItem(id));
        shown.grid().paintTo(cr, 1280, 720);
        cairo_surface_flush(surface);
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_HoldDownOverHundredRows(benchmark::State& state) {
    Shown shown(sampleSettings());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
    cairo_t* cr = cairo_create(surface);
    auto& manager = shown.grid().stateManager();
    double worst = 0;
    for (auto _ : state) {
        manager.setCurrentCell(0, 1);
        double total = 0;
        for (int step = 1; step <= 100; ++step) {
            const auto start = std::chrono::steady_clock::now();
            manager.setCurrentCell(step, 1);
            shown.grid().paintTo(cr, 1280, 720);
            cairo_surface_flush(surface);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
        }
        state.SetIterationTime(total / 1000 / 100);
        drain();
    }
    state.counters["worst_ms"] = worst;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_FrameAfterOneRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedScrollWorstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RowDataToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SynchroniseOneChangedItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynchroniseReorderedList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestZoneUnderPointer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PastePlanThousandLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebounceToSavedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoldDownOverHundredRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Document figures, tables and the gantt component. Targets: a figure
// overlay of 2,000 marks repaints in under 8 ms; a 1,000-row Table shows
// folded in under 30 ms and unfolds in under 200 ms; a 500-row Gantt with a
// working calendar paints a 1280 × 800 window of it in under 16 ms.
//
//   xvfb-run -a build/bench/remote_ui_components_bench

#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using namespace vondi;

// Handles whatever is ready on the default main context and stops at the first iteration that
// dispatches nothing. FALSE keeps each iteration from blocking, so a timeout not yet due is not
// waited for, while a source that is ready again each time would keep this from returning.
void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void BM_FigureOverlayRepaint2000Marks(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    auto overlay = std::make_shared<AnnotationOverlayData>();
    for (int i = 0; i < 2000; ++i) {
        // Places come as fractions of the image, on a grid of 50 columns by 40 rows: mark 123 has
        // x = 23 / 50 = 0.46 and y = 2 / 40 = 0.05. The inner i / 50 is an integer division that
        // yields the row. A mark of 0.015 by 0.02 fits its cell of 0.02 by 0.025, so neighbours do
        // not overlap.
        const double x = (i % 50) / 50.0, y = (i / 50) / 40.0;
        auto mark = std::make_shared<RectangleAnnotation>("m" + std::to_string(i), AnnotationPaint{},
                                                          MarkRect{x, y, x + 0.015, y + 0.02}, AnnotationType::rectangle);
        mark->label = "Wall " + std::to_string(i);
        overlay->annotations.push_back(mark);
    }
    RemoteUiFigureOverlayPainter painter;
    painter.overlay = overlay;
    // The same 5:4 shape as the 1000 × 800 size painted below, at twice its width and height.
    painter.imageSize = {2000, 1600};
    // These ids must be spelt as the loop above builds them, "m" and the index, to name marks of
    // this overlay.
    painter.highlightedIds = std::make_shared<const AnnotationIdSet>(AnnotationIdSet{"m1", "m2"});
    painter.temperatureColor = 0xFFF59E0B;
    painter.infoColor = 0xFF3B82F6;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 800);
    for (auto _ : state) {
        // Each pass takes a fresh context, so no transform, clip or colour set by one paint
        // reaches the next. The surface is shared and not cleared: later passes paint over the
        // same pixels.
        cairo_t* cr = cairo_create(surface);
        CairoMeasurementCanvas canvas(cr);
        painter.paint(canvas, {1000, 800});
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FigureOverlayRepaint2000Marks)->Unit(benchmark::kMillisecond);

// Row 3 becomes item "Item 3", qty 4.5 and unit_price 3, so the table has text, fractional and
// whole-number cells to show.
RemoteUiHostDataPtr tableRows(int count) {
    RemoteUiHostValue::List rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(RemoteUiHostValue::Map{{std::string("item"), RemoteUiHostValue("Item " + std::to_string(i))},
                                              {std::string("qty"), RemoteUiHostValue(i * 1.5)},
                                              {std::string("unit_price"), RemoteUiHostValue(i)}});
    }
    return std::make_shared<const RemoteUiHostData>(RemoteUiHostData{{"rows", RemoteUiHostValue(std::move(rows))}});
}

// The rows are not in this text: the data node reads the path "rows", which has to match the key
// tableRows() stores them under. The column keys must likewise match the keys of each row's map.
const char* const kTableDocument = R"({"imports": ["quillory"], "components": {"root": {"$": "widget",
    "name": "Table", "args": {"columns": ["item", {"key": "qty", "align": "right"}, {"key": "unit_price", "align": "right"}],
    "rows": {"$": "data", "path": ["rows"]}, "caption": "Rates"}}}})";

// range 0: shown folded (10 rows); range 1: the toggle unfolds all 1,000.
void BM_Table1000Rows(benchmark::State& state) {
    quillory::bench::goalMs(state, state.range(0) ? 200 : 30);
    // Declared before the window so that it is destroyed after it: locals go in reverse order, and
    // the views shown in the window are built on a reference from the scope, which itself needs
    // the container.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    window.set_default_size(1000, 800);
    Gtk::ScrolledWindow scroll;
    window.add(scroll);
    window.show_all();
    RemoteUiDocumentViewInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(kTableDocument);
    inputs.data = tableRows(1000);
    for (auto _ : state) {
        // A new view for each pass, since a list once unfolded could not be unfolded again. Being
        // managed, it belongs to the scroller after add() and goes when it is removed there.
        auto* view = Gtk::manage(new RemoteUiDocumentView(scope.ref(), inputs));
        if (state.range(0) == 0) {
            scroll.add(*view);
            view->show_all();
            drainLoop();
        } else {
            state.PauseTiming();
            scroll.add(*view);
            view->show_all();
            drainLoop();
            auto* folded = static_cast<DocFoldedList*>(nullptr);
            // Goes down from the view through first children only, until a DocFoldedList turns up.
            // A widget that is no container, or an empty one, ends the walk, and the failed cast
            // has then left folded null, which is why it is tested before the click.
            for (Gtk::Widget* w = view; w;) {
                if ((folded = dynamic_cast<DocFoldedList*>(w))) break;
                auto* container = dynamic_cast<Gtk::Container*>(w);
                auto children = container ? container->get_children() : std::vector<Gtk::Widget*>{};
                w = children.empty() ? nullptr : children.front();
            }
            state.ResumeTiming();
            // Emits the button's clicked signal as a press would; the drain after it puts the
            // layout work that the click queues into the timed part.
            if (folded && folded->toggle()) folded->toggle()->clicked();
            drainLoop();
        }
        state.PauseTiming();
        // Taking the old view down, with the events that follow, is left out of the time, and the
        // scroller must be empty before the next pass adds its view.
        scroll.remove();
        drainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Table1000Rows)->ArgName("unfolded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Gantt500RowsWithCalendarPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    std::vector<LineItemPtr> rows;
    for (int i = 0; i < 500; ++i) {
        auto row = std::make_shared<LineItem>("r" + std::to_string(i));
        row->name = "Task " + std::to_string(i);
        // The group test comes first: rows 0, 25, 50 and so on are groups, 20 in all. Rows ending
        // in 9 are the 50 milestones, and the other 430 are tasks.
        row->lineItemType = std::string(i % 25 == 0 ? "GROUP" : i % 10 == 9 ? "MILESTONE" : "TASK");
        // Day numbers run up to 300 and count on DateTime::local carrying them into later months:
        // row 40 asks for 41 January, which is 10 February. Row 300 starts on 1 January again, and
        // each row ends seven days after it starts.
        row->timeStart = DateTime::local(2025, 1, 1 + (i % 300));
        row->timeEnd = DateTime::local(2025, 1, 8 + (i % 300));
        if (i > 0 && i % 25 != 0) {
            // (i / 25) * 25 rounds down to the group's own row, so row 37 hangs under row 25.
            // Parent and predecessor have lower indexes and are therefore already in rows. The
            // link is set on both sides, parent to child and child to parent.
            row->parentLineItem = rows[(i / 25) * 25];
            rows[(i / 25) * 25]->childLineItems.push_back(row);
            row->dependencyLineItems.push_back(rows[i - 1]);
        }
        rows.push_back(row);
    }
    auto calendar = std::make_shared<remote_ui::GanttCalendar>();
    calendar->workingDays = {1, 2, 3, 4, 5};
    calendar->nonWorkingDates["2025-12-25"] = {NonWorkKind::holiday, "Christmas Day"};
    GanttChartOptions options;
    options.fillHeight = true;
    // Both callbacks capture the shared pointer by value, so the calendar lives as long as the
    // functions held in the options.
    options.isNonWorkDay = [calendar](const DateTime& day) { return calendar->isNonWorkDay(day); };
    options.nonWorkReason = [calendar](const DateTime& day) { return calendar->nonWorkReason(day); };
    auto* chart = Gtk::manage(new GanttChart(rows, {}, options));
    Gtk::Window window;
    window.add(*chart);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 800);
    for (auto _ : state) {
        // The true says the wrapper takes over the reference cairo_create() returned, so the
        // context is freed when cr goes out of scope. With false it would add one of its own and
        // each pass would leak a context.
        auto cr = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cairo_create(surface), true));
        // The height is that of the whole chart, the header and 500 rows of 38 pixels (19,000),
        // while the surface is 800 high. Cairo clips to the surface, so the clip is what tells the
        // chart which part is in view.
        chart->paint(cr, 1280, GanttChart::kHeaderHeight + 500 * 38);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_Gantt500RowsWithCalendarPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    // No Gtk::Main or Gtk::Application object is made here, so gtkmm's type wrappers have to be
    // set up by hand before the first widget. GTK goes first and takes its own options out of
    // argv, then the benchmark library reads the rest.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

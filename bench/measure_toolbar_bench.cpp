// The measure toolbar over an editor holding a generated A1 page of 5,000
// marks: a selection change (the toolbar's own rebuild, nothing else), and a
// session opened on the page up to the toolbar's first frame drawn to a surface.
//   measure_toolbar_bench [benchmark flags]   (needs a display)

#include "app/screens/assessments/tender/widgets/measure_toolbar.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"
#include "bench/measurement_page_support.h"
#include "engine/async/clock.h"

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

namespace {

using quillory::MeasureToolbar;
using quillory::MeasureToolbarInputs;
using quillory::PdfMeasurementEditorController;

// Times the measure toolbar in two ways: its reaction to a new selection in a live editor, and the
// whole way from a new session to a drawn frame. Both build an editor over the same kind of
// generated page and hand it to the toolbar through a set of fixed inputs. Events run only where a
// benchmark drains them, which decides what falls inside the timed part.
std::shared_ptr<PdfMeasurementEditorController> editorOf(const std::vector<vondi::AnnotationPtr>& marks) {
    // The callbacks are stubs: one returns an empty layer target and the others ignore what they
    // are told.
    auto editor = std::make_shared<PdfMeasurementEditorController>(
        [] { return quillory::DrawingLayerTarget{}; }, [] {}, [](const vondi::AnnotationPtr&) {},
        [](const std::vector<vondi::AnnotationPtr>&) {});
    editor->pageSize = {2384, 1684};
    editor->startSession(marks, "page-1", 1, "A1", std::nullopt, 100);
    return editor;
}

// The editor pointer is shared, so a benchmark can keep its own copy and go on driving the editor
// the toolbar shows. The current layer has to name an entry of layers, here "Roof".
MeasureToolbarInputs inputsFor(std::shared_ptr<PdfMeasurementEditorController> editor) {
    MeasureToolbarInputs inputs;
    inputs.editor = std::move(editor);
    inputs.scroll = std::make_shared<quillory::ToolStripScroll>();
    inputs.withLayers = true;
    inputs.layers = [] { return std::vector<quillory::MeasurementLayer>{{.name = "Roof", .count = 12}}; };
    inputs.currentLayer = [] { return std::optional<std::string>("Roof"); };
    return inputs;
}

// Runs the default context until a pass dispatches nothing. An idle handler that stays installed
// would keep this from ending.
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void BM_SelectionChangeRebuildsTheToolbar(benchmark::State& state) {
    engine::ScopedVirtualClock clock;
    const auto& marks = bench_support::keptMarkPage(static_cast<std::size_t>(state.range(0)));
    auto editor = editorOf(marks);
    Gtk::OffscreenWindow window;
    auto* toolbar = Gtk::manage(new MeasureToolbar(engine::Ref(), inputsFor(editor)));
    window.add(*toolbar);
    window.show_all();
    drain();
    std::size_t next = 0;
    for (auto _ : state) {
        // Steps through the marks and wraps, 4999 being followed by 0, so each round selects a
        // different mark. Only work done inside select is timed: a rebuild moved to an idle
        // handler would run in the drain below and drop out of the figure.
        editor->select(static_cast<quillory::MarkIndex>(next++ % marks.size()));
        state.PauseTiming();
        drain();  // the replaced buttons go on idle
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(toolbar->builds());
}
BENCHMARK(BM_SelectionChangeRebuildsTheToolbar)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SessionOpenToTheToolbarsFirstFrame(benchmark::State& state) {
    engine::ScopedVirtualClock clock;
    const auto& marks = bench_support::keptMarkPage(static_cast<std::size_t>(state.range(0)));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 60);
    for (auto _ : state) {
        auto editor = editorOf(marks);
        Gtk::OffscreenWindow window;
        window.set_default_size(1280, 60);
        auto* toolbar = Gtk::manage(new MeasureToolbar(engine::Ref(), inputsFor(editor)));
        window.add(*toolbar);
        window.show_all();
        auto cr = Cairo::Context::create(surface);
        // The toolbar gets its size directly and is then drawn into the image surface, so no pass
        // of the main loop is needed for the frame. The allocation has to come first, as GTK draws
        // a widget at its allocated size.
        toolbar->size_allocate(Gtk::Allocation(0, 0, 1280, 60));
        gtk_widget_draw(GTK_WIDGET(toolbar->gobj()), cr->cobj());
        state.PauseTiming();
        window.remove();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionOpenToTheToolbarsFirstFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Ends the process if no display can be opened, so nothing after it has to check for one.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

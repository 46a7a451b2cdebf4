// Saving marks and drawing polygons on a photo. Goals, each on the main loop:
// planning a save of 500 marks (200 polygons among them) and building its
// body under 50 ms; the same save after one mark moved under 16 ms; the
// polygon side rebuild with 200 polygons of 8 sides among 2,000 drawables
// under 10 ms; a vertex tap to its frame with 200 polygons shown under 16 ms.
//
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x800x24" build-rel/bench/image_measurement_saves_bench
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/widgets/image_measurement_view_save.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using vondi::painter::Drawable;
using vondi::painter::Offset;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

const vondi::MarkSize kImage{4000, 3000};
const vondi::MarkSize kCanvas{1200, 900};

// An outline of `sides` corners around a centre.
std::vector<Offset> ring(double cx, double cy, double r, int sides) {
    std::vector<Offset> out;
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * M_PI * k / sides;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

vondi::painter::LineDrawable side(Offset a, Offset b) {
    return {.position = {(a.x + b.x) / 2, (a.y + b.y) / 2},
            .length = std::hypot(b.x - a.x, b.y - a.y),
            .rotationAngle = std::atan2(b.y - a.y, b.x - a.x)};
}

// 300 lines and rectangles and 200 polygons of 5 corners, spread over the canvas.
struct Canvas {
    std::vector<Drawable> drawables;
    std::set<std::size_t> edges;
    std::vector<std::vector<Offset>> polygons;
};

Canvas fiveHundredMarks() {
    Canvas c;
    for (int i = 0; i < 300; ++i) {
        const double x = 20 + (i % 30) * 38, y = 20 + (i / 30) * 40;
        if (i % 2) c.drawables.push_back(vondi::painter::RectangleDrawable{.position = {x, y}, .size = {30, 20}});
        else c.drawables.push_back(vondi::painter::LineDrawable{.position = {x, y}, .length = 30});
    }
    for (int j = 0; j < 200; ++j) c.polygons.push_back(ring(40 + (j % 20) * 56, 460 + (j / 20) * 42, 16, 5));
    return c;
}

quillory::ImageMarkSave saveOf(const Canvas& c) {
    quillory::ImageMarkSave job;
    job.marks = quillory::marksOfCanvas({c.drawables, c.edges, c.polygons, 0xFFF44336u}, kImage, kCanvas);
    job.imageSize = kImage;
    job.paperFormat = "A3";
    job.scaleDenominator = 50;
    job.imageId = "ph-1";
    return job;
}

// What one save does before its requests: marks, inputs, plan, body.
std::size_t planAndBuild(const Canvas& c, const std::vector<vondi::HeldMark>& held, std::vector<vondi::HeldMark>* out) {
    quillory::ImageMarkSave job = saveOf(c);
    const auto inputs = quillory::imageMarkSaveInputs(job, held);
    const auto plan = vondi::planMarkSave(job.marks, inputs, held);
    vondi::Json body = quillory::imageMarkSaveBody(plan.upserts(inputs), job, held.empty());
    benchmark::DoNotOptimize(body);
    if (out) {
        out->clear();
        for (std::size_t i = 0; i < inputs.size(); ++i)
            out->push_back({"0x" + std::to_string(i), vondi::markGeometryKey(*job.marks[i]), inputs[i].fingerprint, {}});
    }
    return plan.upsertIndices.size();
}

void BM_PlanAndBuildASaveOf500Marks(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const Canvas c = fiveHundredMarks();
    std::size_t sent = 0;
    for (auto _ : state) sent = planAndBuild(c, {}, nullptr);
    state.counters["sent"] = double(sent);
}
BENCHMARK(BM_PlanAndBuildASaveOf500Marks)->Unit(benchmark::kMillisecond);

void BM_PlanAndBuildAfterOneMarkMoved(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Canvas c = fiveHundredMarks();
    std::vector<vondi::HeldMark> held;
    planAndBuild(c, {}, &held);
    std::get<vondi::painter::LineDrawable>(c.drawables[0]).position.x += 5;
    std::size_t sent = 0;
    for (auto _ : state) sent = planAndBuild(c, held, nullptr);
    state.counters["sent"] = double(sent);
}
BENCHMARK(BM_PlanAndBuildAfterOneMarkMoved)->Unit(benchmark::kMillisecond);

// 200 drawn polygons of 8 sides (1,600 side lines) among 2,000 drawables.
void BM_RebuildPolygonSides(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    quillory::MeasurementPainterController tools;
    tools.initializePainter();
    std::vector<Drawable> drawables;
    for (int j = 0; j < 200; ++j) {
        auto polygon = ring(30 + (j % 20) * 58, 30 + (j / 20) * 80, 24, 8);
        for (std::size_t k = 0; k < polygon.size(); ++k) drawables.push_back(side(polygon[k], polygon[(k + 1) % 8]));
        tools.completedPolygons.push_back(std::move(polygon));
    }
    for (int i = 0; drawables.size() < 2000; ++i)
        drawables.push_back(vondi::painter::LineDrawable{.position = {13.0 + i * 3, 850}, .length = 20});
    tools.painterController->setDrawables(std::move(drawables));
    for (auto _ : state) tools.rebuildPolygonEdgeIndices();
    state.counters["sides"] = double(tools.polygonEdgeIndices.size());
    tools.disposePainter();
}
BENCHMARK(BM_RebuildPolygonSides)->Unit(benchmark::kMillisecond);

// A vertex placed on the canvas, then the frame that shows it, with 200 polygons drawn.
void BM_VertexTapToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(int(kCanvas.width), int(kCanvas.height));
    auto* view = Gtk::manage(new quillory::ImageMeasurementView(
        scope.ref(), {.scaleDenominator = 50.0, .paperFormat = "A3"}));
    window.add(*view);
    window.show_all();
    drain();
    auto& tools = view->tools();
    std::vector<Drawable> drawables;
    for (int j = 0; j < 200; ++j) {
        auto polygon = ring(40 + (j % 20) * 56, 60 + (j / 20) * 60, 20, 6);
        for (std::size_t k = 0; k < polygon.size(); ++k) drawables.push_back(side(polygon[k], polygon[(k + 1) % 6]));
        tools.completedPolygons.push_back(std::move(polygon));
    }
    tools.painterController->setDrawables(std::move(drawables));
    tools.rebuildPolygonEdgeIndices();
    view->rebuildMeasurementEntries();
    tools.onToolPolygon();
    drain();
    cairo_surface_t* frame =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view->get_allocated_width(), view->get_allocated_height());
    int i = 0;
    for (auto _ : state) {
        // A long open outline: each tap is a vertex, never the closing one.
        tools.handleTapDown({100.0 + (i % 900), 700.0 + (i / 900) % 100 + (i % 2) * 50});
        ++i;
        drain();
        // The frame: layout where the tap asked for it, then the paint.
        window.check_resize();
        cairo_t* cr = cairo_create(frame);
        gtk_widget_draw(GTK_WIDGET(view->gobj()), cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(frame);
    window.remove();
    drain();
}
BENCHMARK(BM_VertexTapToFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

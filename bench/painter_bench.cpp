// The free-hand painter at 1920 x 1080 over 500 committed drawables (strokes,
// lines, rectangles): one frame of a 300-event stroke (a motion and a draw),
// and undoing the finished stroke (the cache painted again). Goal: every frame
// under 16 ms on one core; the counter max_ms gives the slowest one.
//   xvfb-run -a build/bench/painter_bench

#include "bench/bench_goal.h"
#include "vondi_common/widgets/painter/painter_controller.h"
#include "vondi_common/widgets/painter/painter_view.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace vondi::painter;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<Drawable> committed() {
    std::vector<Drawable> out;
    for (int i = 0; i < 500; ++i) {
        const double x = 40 + (i * 97) % 1840, y = 40 + (i * 53) % 1000;
        if (i % 3 == 0) {
            FreeStyleDrawable stroke{.color = 0xFFF44336u, .strokeWidth = 3};
            for (int k = 0; k < 40; ++k) stroke.path.push_back({x + k * 3, y + 20 * std::sin(k / 4.0)});
            out.emplace_back(std::move(stroke));
        } else if (i % 3 == 1) {
            out.emplace_back(LineDrawable{.position = {x, y}, .length = 120, .rotationAngle = i * 0.1,
                                          .paint = {.color = 0xFF2196F3u, .strokeWidth = 3}});
        } else {
            out.emplace_back(RectangleDrawable{.position = {x, y}, .size = {90, 60},
                                               .paint = {.color = 0xFF4CAF50u, .strokeWidth = 3}});
        }
    }
    return out;
}

struct Scene {
    std::shared_ptr<PainterController> controller = std::make_shared<PainterController>(
        PainterSettings{.freeStyle = {.mode = FreeStyleMode::draw, .color = 0xFF9C27B0u, .strokeWidth = 3}}, committed());
    PainterView* view = Gtk::manage(new PainterView(engine::Ref(), controller));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    ~Scene() {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        delete view;
    }
    void frame() {
        view->paintFrame(cr, kWidth, kHeight);
        cairo_surface_flush(target);
    }
    Offset strokePoint(int k) const { return {200 + k * 5.0, 500 + 200 * std::sin(k / 20.0)}; }
};

using Clock = std::chrono::steady_clock;

void BM_StrokeFrameOver500Drawables(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "max_ms", 16);
    Scene scene;
    scene.frame();
    int k = 0;
    double slowest = 0;
    for (auto _ : state) {
        if (k == 0) {
            state.PauseTiming();
            scene.controller->pointerCancel();
            scene.controller->pointerDown(scene.strokePoint(0));
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        scene.controller->pointerMove(scene.strokePoint(++k));
        scene.frame();
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (k == 300) k = 0;
    }
    state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_StrokeFrameOver500Drawables)->Unit(benchmark::kMillisecond)->Iterations(900)->UseRealTime();

void BM_UndoStrokeOver500Drawables(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "max_ms", 16);
    Scene scene;
    scene.frame();
    scene.controller->pointerDown(scene.strokePoint(0));
    for (int k = 1; k <= 300; ++k) {
        scene.controller->pointerMove(scene.strokePoint(k));
        scene.frame();
    }
    scene.controller->pointerUp(scene.strokePoint(300));
    scene.frame();
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.controller->undo();
        scene.frame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (std::getenv("PAINTER_BENCH_TRACE")) std::fprintf(stderr, "undo %.2f ms\n", ms);
        slowest = std::max(slowest, ms);
        state.PauseTiming();
        scene.controller->redo();
        scene.frame();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_UndoStrokeOver500Drawables)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "painter_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

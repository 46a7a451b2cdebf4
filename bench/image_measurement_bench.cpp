// The image measurement view on an 8000 x 6000 JPEG. Goals on one core:
// opening it until the first paint within 1.2x the raw gdk-pixbuf decode of
// the same file at the decoded size (measured here too), under 16 ms of it on
// the main loop; a zoom or pan frame under 16 ms; rebuilding the entries of
// 500 drawables under 5 ms; one label hit test among 500 under 1 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/image_measurement_bench
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "app/screens/assessments/widgets/tests/image_measurement/turned_jpeg.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/widgets/measurement/measurement_overlay_state.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The main thread's own processor time: on a loaded machine the wall clock
// also counts the turns other programs took from it.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

const std::shared_ptr<const vondi::Bytes>& bigJpeg() {
    static const std::shared_ptr<const vondi::Bytes> bytes =
        image_measurement_testing::plainJpeg(8000, 6000, 0xB0A090FF, "85");
    return bytes;
}

// The same file through the bare loader, scaled while decoding to the view's decoded size.
void BM_RawDecodeAtTheDecodedSize(benchmark::State& state) {
    const auto& bytes = bigJpeg();
    for (auto _ : state) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
        gdk_pixbuf_loader_set_size(loader, 4096, 3072);
        gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
    }
}
BENCHMARK(BM_RawDecodeAtTheDecodedSize)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Shown {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope{*container};
    Gtk::Window window;
    quillory::ImageMeasurementView* view = nullptr;

    Shown() { window.set_default_size(1200, 800); }
    void open(bool withPhoto = true) {
        view = Gtk::manage(new quillory::ImageMeasurementView(
            scope.ref(), {.imageBytes = withPhoto ? bigJpeg() : nullptr, .scaleDenominator = 50.0, .paperFormat = "A3"}));
        window.add(*view);
        window.show_all();
    }
    // Opened with the photo, its picture in and the loop idle.
    void openDecoded() {
        open();
        while (!view->decodedSize()) Gtk::Main::iteration(true);
        drain();
    }
    void close() {
        window.remove();
        delete view;
        view = nullptr;
        drain();
    }
    void paint() {
        // A layout still to come would make the paint a no-op: it is part of the work measured.
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1200, 800);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(view->gobj()), cr->cobj());
        surface->flush();
    }
};

// From the view made to its first paint with the picture; the main loop's own
// share (everything but the worker's decode) is the counter "main_loop_ms".
void BM_OpenToFirstPaint(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawDecodeAtTheDecodedSize", 1.2);
    quillory::bench::goalAtMost(state, "main_loop_ms", 16);
    Shown shown;
    // The process's first window loads fonts and the theme; no photo's opening pays that twice.
    shown.open(false);
    drain();
    shown.paint();
    shown.close();
    double mainLoop = 0, building = 0, waiting = 0, painting = 0, cpu = 0;
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto start = Clock::now();
        auto busy = std::chrono::nanoseconds(0);
        auto t = Clock::now();
        double cpuAt = threadCpuMs();
        shown.open();
        busy += Clock::now() - t;
        cpu += threadCpuMs() - cpuAt;
        building += ms(busy);
        while (!shown.view->decodedSize()) {
            // Only the turns that ran something count as the main loop's.
            t = Clock::now();
            cpuAt = threadCpuMs();
            const bool pending = Gtk::Main::events_pending();
            if (pending) {
                Gtk::Main::iteration(false);
                busy += Clock::now() - t;
                cpu += threadCpuMs() - cpuAt;
            } else {
                g_usleep(200);
            }
        }
        waiting += ms(busy);
        t = Clock::now();
        cpuAt = threadCpuMs();
        drain();
        shown.paint();
        cpu += threadCpuMs() - cpuAt;
        const auto last = Clock::now() - t;
        busy += last;
        painting += ms(last);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        mainLoop += ms(busy);
        state.PauseTiming();
        shown.close();
        state.ResumeTiming();
    }
    state.counters["main_loop_ms"] = mainLoop / state.iterations();
    state.counters["main_loop_cpu_ms"] = cpu / state.iterations();
    // Its parts: making and showing the view, the turns until the picture is in, the last layout and paint.
    state.counters["build_ms"] = building / state.iterations();
    state.counters["turns_ms"] = (waiting - building) / state.iterations();
    state.counters["paint_ms"] = painting / state.iterations();
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The same view with no photo, built, laid out and painted: the main loop's
// share of opening that is the view's own, not its picture's.
void BM_OpenWithoutPhoto(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        shown.open(false);
        drain();
        shown.paint();
        state.PauseTiming();
        shown.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWithoutPhoto)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ZoomAndPanFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    shown.openDecoded();
    int n = 0;
    for (auto _ : state) {
        if (n++ % 2) shown.view->zoomBy(1.1, 600, 400);
        else shown.view->setZoomMatrix(Cairo::Matrix(2, 0, 0, 2, -(n % 50) * 4.0, -300));
        shown.paint();
    }
    shown.close();
}
BENCHMARK(BM_ZoomAndPanFrame)->Unit(benchmark::kMillisecond);

// Picking another tool: the toolbars show it, then the next frame is painted.
void BM_ToolChangeFrame(benchmark::State& state) {
    Shown shown;
    shown.openDecoded();
    int n = 0;
    for (auto _ : state) {
        if (n++ % 2) shown.view->tools().onToolLine();
        else shown.view->tools().onToolSelect();
        drain();
        shown.paint();
    }
    shown.close();
}
BENCHMARK(BM_ToolChangeFrame)->Unit(benchmark::kMillisecond);

std::vector<vondi::painter::Drawable> fiveHundred() {
    std::vector<vondi::painter::Drawable> out;
    for (int i = 0; i < 500; ++i) {
        const double x = 20 + (i % 25) * 40, y = 20 + (i / 25) * 35;
        if (i % 3 == 0) out.push_back(vondi::painter::RectangleDrawable{.position = {x, y}, .size = {30, 20}});
        else if (i % 3 == 1) out.push_back(vondi::painter::LineDrawable{.position = {x, y}, .length = 30});
        else
            out.push_back(vondi::painter::FreeStyleDrawable{.path = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 5}}});
    }
    return out;
}

void BM_RebuildEntriesOf500(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    auto view = std::make_unique<quillory::ImageMeasurementView>(
        scope.ref(), quillory::ImageMeasurementViewInputs{.imageBytes = bigJpeg(), .scaleDenominator = 50.0,
                                                          .paperFormat = "A3"});
    while (!view->imageSize()) Gtk::Main::iteration(true);
    view->handleSizeChanged({1200, 800});
    view->tools().painterController->setDrawables(fiveHundred());
    for (auto _ : state) view->rebuildMeasurementEntries();
    view.reset();
    drain();
}
BENCHMARK(BM_RebuildEntriesOf500)->Unit(benchmark::kMillisecond);

void BM_LabelHitTestAmong500(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    vondi::MeasurementOverlaySettings settings;
    settings.scaleDenominator = 50;
    settings.paperFormat = "A3";
    settings.imageSize = vondi::MarkSize{8000, 6000};
    settings.containerSize = vondi::MarkSize{1200, 800};
    const auto drawables = fiveHundred();
    for (int i = 0; i < 500; ++i) settings.measurementIndices.insert(i);
    for (auto _ : state) benchmark::DoNotOptimize(vondi::hitTestMeasurements(settings, drawables, {999, 799}));
}
BENCHMARK(BM_LabelHitTestAmong500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

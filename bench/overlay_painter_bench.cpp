// The annotation overlay painter on the generated A1 page of 5,000 marks, in
// a 1920 × 1080 window at zoom 1 and 4, against the raw cairo fill and
// stroke of the same shapes without labels.
//   overlay_painter_bench [benchmark flags]
//   overlay_painter_bench --png DIR   (the page at each label detail and zoom)
//   overlay_painter_bench --check-label-cache   (the same pixels with the cache)

#include "bench/measurement_page_support.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_outline_paths.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace vondi;

namespace {

// The window size in device pixels sets both the surface made by whiteWindow and the clip handed
// to the painter in paintWindow, so the two stay in step.
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

// paintWindow passes the painter pointers to the two id sets, so a Page has to outlive each paint;
// the static in page() sees to that.
struct Page {
    AnnotationOverlayData data;
    AnnotationIdSet highlighted;
    AnnotationIdSet hiddenLayers{"Hidden"};
};

// Built on the first call and shared from then on. A benchmark calls it, directly or through
// rawShapes, before its timed loop, so generating the marks is not part of the figure.
const Page& page() {
    static const Page built = [] {
        Page p{.data = bench_support::generatedMarkPage(5000)};
        for (std::size_t i = 0; i < p.data.annotations.size(); ++i) {
            const AnnotationPtr& mark = p.data.annotations[i];
            // Every third mark goes on the hidden layer, indices 0, 3, 6 and so on: 1,667 of
            // 5,000. The name has to match the one in hiddenLayers and the test in rawShapes, or
            // the painter and the raw baseline would draw different marks.
            if (i % 3 == 0) mark->metadata["layer"] = "Hidden";
            // Indices 1, 26, 51 and so on, 200 of 5,000. The two choices overlap: 51 is also a
            // multiple of 3, so that mark is both highlighted and hidden.
            if (i % 25 == 1) p.highlighted.insert(mark->id);
        }
        return p;
    }();
    return built;
}

// In page units, before any zoom; rawShapes multiplies its right and bottom edges by the zoom.
const CanvasRect kPageRect{0, 0, bench_support::kPageWidthPx, bench_support::kPageHeightPx};

// The caller's side: a canvas magnified by the zoom, the page in its own units.
// `cache`: the caller's label cache, kept across its repaints, or none;
// `dx`, `dy`: how far the window has scrolled, in device pixels.
void paintWindow(cairo_t* cr, double zoom, MeasurementLabelDetail detail,
                 AnnotationOverlayLabelCache* cache = nullptr, double dx = 0, double dy = 0) {
    const Page& p = page();
    // The save and its restore keep the shift and scale from piling up when a benchmark paints the
    // same context again and again.
    cairo_save(cr);
    // The shift comes before the scale so that it stays in device pixels: a page x lands at x *
    // zoom - dx. The other way round, a scroll of 1500 at zoom 4 would move the page by 6000.
    cairo_translate(cr, -dx, -dy);
    cairo_scale(cr, zoom, zoom);
    CairoMeasurementCanvas canvas(cr);
    // The clip is the window mapped back into page units, the inverse of the transform above. At
    // zoom 4 with dx 1500 it runs from 1500 / 4 = 375 to (1500 + 1920) / 4 = 855 across.
    AnnotationOverlayPainter::paint(
        canvas, kPageRect, 0xFFF59E0Bu, p.data, 0xFF3B82F6u, 0xFF22C55Eu, zoom, &p.highlighted, detail, std::nullopt,
        {.hiddenLayers = &p.hiddenLayers,
         .clip = CanvasRect{dx / zoom, dy / zoom, (dx + kWindowWidth) / zoom, (dy + kWindowHeight) / zoom},
         .labelCache = cache});
    cairo_restore(cr);
}

// The caller owns the surface and destroys it. Only the context used for the white fill is
// released here.
cairo_surface_t* whiteWindow() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWindowWidth, kWindowHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

// The arguments are the zoom and the label detail as an integer. The surface is not cleared
// between iterations, so each paint goes over the one before.
void BM_Painter(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const auto detail = static_cast<MeasurementLabelDetail>(state.range(1));
    cairo_surface_t* surface = whiteWindow();
    cairo_t* cr = cairo_create(surface);
    (void)page();
    for (auto _ : state) {
        paintWindow(cr, zoom, detail);
        cairo_surface_flush(surface);
    }
    state.SetLabel(std::string(measurementLabelDetailName(detail)));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

struct RawShape {
    std::optional<annotation_outline::FillRegion> region;
    CanvasPath outline;
    CanvasStroke stroke;
};

// The shapes of the visible marks, built once: only cairo's filling and stroking is timed.
std::vector<RawShape> rawShapes(double zoom) {
    // Points are worked out on the page already multiplied by the zoom, so a list of shapes fits
    // one zoom only and paintRaw has to be given the same one.
    const Page& p = page();
    const CanvasRect work{0, 0, kPageRect.right * zoom, kPageRect.bottom * zoom};
    std::vector<RawShape> shapes;
    for (const AnnotationPtr& mark : p.data.annotations) {
        if (mark->metadata["layer"].is_string() && mark->metadata["layer"].stringRef() == "Hidden") continue;
        std::vector<CanvasPoint> points;
        for (const MarkPoint& q : mark->toAbsoluteCoordinates({work.width(), work.height()})) points.push_back({q.x, q.y});
        if (points.size() < 2) continue;
        RawShape shape{annotation_outline::regionPath(*mark, points, work), {},
                       {.color = mark->paint.color, .width = 2, .cap = CanvasLineCap::round, .join = CanvasLineJoin::round}};
        // The outline is picked in order: the drawn path if the mark has one, then a rectangle
        // from two opposite corners, then a freeform path. For a mark that is not a freeform the
        // last cast yields null, and the path is made from the points alone.
        if (auto drawn = annotation_outline::drawnOutlinePath(*mark, points, work, true)) shape.outline = *drawn;
        else if (dynamic_cast<const RectangleAnnotation*>(mark.get()))
            shape.outline = annotation_outline::rectanglePath(points[0], points[3]);
        else shape.outline = annotation_outline::freeformPath(points, dynamic_cast<const FreeformAnnotation*>(mark.get()));
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

void paintRaw(cairo_t* cr, const std::vector<RawShape>& shapes, double zoom) {
    cairo_save(cr);
    cairo_scale(cr, zoom, zoom);
    CairoMeasurementCanvas canvas(cr);
    canvas.save();
    // Cancels the zoom scale set above, because the shapes are already in device pixels: at zoom 4
    // a point at 800 stays at 800, and the stroke stays 2 pixels wide.
    canvas.scale(1 / zoom, 1 / zoom);
    for (const RawShape& s : shapes) {
        // The fill goes first so the outline lies over its translucent edge. Marks without a
        // region are only stroked.
        if (s.region) canvas.fillPath(s.region->path, annotation_outline::withAlpha(s.stroke.color, 0.18), s.region->rule);
        canvas.strokePath(s.outline, s.stroke);
    }
    canvas.restore();
    cairo_restore(cr);
}

void BM_RawCairo(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const std::vector<RawShape> shapes = rawShapes(zoom);
    cairo_surface_t* surface = whiteWindow();
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        paintRaw(cr, shapes, zoom);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The painter and the raw cost in turn, each iteration: on a busy machine
// the "ratio" counter holds where the separate timings drift apart. A third
// argument of 1 repaints with a label cache, as a viewer does while the
// window scrolls over an unchanged page; its first paint fills it.
void BM_PainterOverRaw(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const auto detail = static_cast<MeasurementLabelDetail>(state.range(1));
    const bool cached = state.range(2) != 0;
    // Lives outside the loop, so what the untimed paint before it stores is there for each timed
    // one.
    AnnotationOverlayLabelCache cache;
    const std::vector<RawShape> shapes = rawShapes(zoom);
    cairo_surface_t* surface = whiteWindow();
    cairo_t* cr = cairo_create(surface);
    if (cached) paintWindow(cr, zoom, detail, &cache);
    double rawSeconds = 0, painterSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        paintRaw(cr, shapes, zoom);
        // Flushed before the clock is read, so any drawing still pending is charged to the raw
        // side and not to the painter.
        cairo_surface_flush(surface);
        const auto t1 = std::chrono::steady_clock::now();
        paintWindow(cr, zoom, detail, cached ? &cache : nullptr);
        cairo_surface_flush(surface);
        const auto t2 = std::chrono::steady_clock::now();
        rawSeconds += std::chrono::duration<double>(t1 - t0).count();
        painterSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of the summed times, not a mean of ratios: raw 10 and 30 ms against painter 20 and
    // 30 ms gives 50 / 40 = 1.25. The benchmark's own time covers both paints together.
    state.counters["ratio"] = rawSeconds > 0 ? painterSeconds / rawSeconds : 0;
    state.SetLabel(std::string(measurementLabelDetailName(detail)));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_RawCairo)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painter)
    ->Args({1, static_cast<int>(MeasurementLabelDetail::none)})
    ->Args({1, static_cast<int>(MeasurementLabelDetail::full)})
    ->Args({4, static_cast<int>(MeasurementLabelDetail::none)})
    ->Args({4, static_cast<int>(MeasurementLabelDetail::full)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterOverRaw)
    ->Args({1, static_cast<int>(MeasurementLabelDetail::none), 0})
    ->Args({1, static_cast<int>(MeasurementLabelDetail::full), 0})
    ->Args({4, static_cast<int>(MeasurementLabelDetail::none), 0})
    ->Args({4, static_cast<int>(MeasurementLabelDetail::full), 0})
    ->Args({1, static_cast<int>(MeasurementLabelDetail::full), 1})
    ->Args({4, static_cast<int>(MeasurementLabelDetail::full), 1})
    ->Unit(benchmark::kMillisecond);

// Stops at the first image that cannot be written and returns 1 as the exit status. The directory
// has to exist already, since cairo does not create it.
int writePngs(const std::string& dir) {
    for (int zoom : {1, 4}) {
        for (MeasurementLabelDetail detail :
             {MeasurementLabelDetail::none, MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
            cairo_surface_t* surface = whiteWindow();
            cairo_t* cr = cairo_create(surface);
            paintWindow(cr, zoom, detail);
            cairo_destroy(cr);
            const std::string path =
                dir + "/overlay_" + std::string(measurementLabelDetailName(detail)) + "_zoom" + std::to_string(zoom) + ".png";
            if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                cairo_surface_destroy(surface);
                return 1;
            }
            cairo_surface_destroy(surface);
        }
    }
    return 0;
}

// The window's pixels with and without the label cache, at each zoom and
// label detail, the cache filled at the page's origin and read scrolled.
int checkLabelCache() {
    int failures = 0;
    for (int zoom : {1, 4}) {
        for (MeasurementLabelDetail detail : {MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
            // A fresh cache for each zoom and detail, shared by the three window positions. The
            // origin comes first in the list, so the later positions read a cache filled elsewhere
            // on the page.
            AnnotationOverlayLabelCache cache;
            for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, std::pair{1500.0, 900.0}, std::pair{4000.0, 2500.0}}) {
                cairo_surface_t* surfaces[2];
                // Index 0 is painted without the cache and index 1 with it.
                for (int cached = 0; cached < 2; ++cached) {
                    surfaces[cached] = whiteWindow();
                    cairo_t* cr = cairo_create(surfaces[cached]);
                    paintWindow(cr, zoom, detail, cached ? &cache : nullptr, dx, dy);
                    cairo_destroy(cr);
                    cairo_surface_flush(surfaces[cached]);
                }
                // Both surfaces have the same format and size, so one stride serves for both: 1920
                // * 4 = 7,680 bytes a row, 8,294,400 in all. The comparison is exact, and one
                // differing byte counts as a failure.
                const std::size_t bytes =
                    static_cast<std::size_t>(cairo_image_surface_get_stride(surfaces[0])) * kWindowHeight;
                if (std::memcmp(cairo_image_surface_get_data(surfaces[0]), cairo_image_surface_get_data(surfaces[1]),
                                bytes) != 0) {
                    std::fprintf(stderr, "pixels differ at zoom %d, %s, window at %g, %g\n", zoom,
                                 std::string(measurementLabelDetailName(detail)).c_str(), dx, dy);
                    ++failures;
                }
                for (cairo_surface_t* surface : surfaces) cairo_surface_destroy(surface);
            }
        }
    }
    std::printf("label cache check: %s\n", failures ? "pixels differ" : "same pixels");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The two modes of its own are matched before the benchmark library sees the arguments, and
    // only with the exact argument count; otherwise the benchmarks run.
    if (argc == 3 && std::strcmp(argv[1], "--png") == 0) return writePngs(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--check-label-cache") == 0) return checkLabelCache();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The edit overlay painter over the generated A1 page of 5,000 marks in a
// 1920 × 1080 window at zoom 1 and 4 (the window over the page's middle).
// The session: one selected polygon of 200 points with its handles and
// bulges, 50 box picks, 200 changed shapes, and either the candidates tool
// with 1,000 wall candidates and 300 openings or the space tool with 300
// offered spaces.
//   - a frame of a hover, a draft point or a drag: the kept image of layers
//     1 to 6 put on the window, the dragged marks for a drag, then the
//     dynamic layers (goal under 16 ms);
//   - the full repaint after a change beside the raw cairo fill and stroke of
//     the very paths it draws, each iteration timing both ("ratio", goal at
//     most 1.5), and the saved-mark painter alone over the same marks
//     ("marks_ms": most of the repaint is its labels' text);
//   - the controller's changed shapes alone, to judge a cache of geometry keys.
//   edit_overlay_painter_bench [benchmark flags]

#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "bench/bench_goal.h"
#include "bench/measurement_page_support.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

using namespace vondi;
using quillory::DrawingCandidate;
using quillory::DrawingCandidatesResult;
using quillory::EditOverlayPainter;
using quillory::EditOverlayPainterInputs;
using quillory::PageSpace;
using quillory::PageSpacesResult;
using quillory::PdfMeasurementEditorController;
using quillory::PdfMeasureTool;

namespace {

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
enum Tool { kCandidates = 0, kSpaces = 1 };
enum Frame { kHover = 0, kDraftPoint = 1, kDrag = 2 };

// Deterministic positions in [0, 1).
double spread(std::size_t i, double salt) {
    const double v = std::sin(static_cast<double>(i) * 12.9898 + salt) * 43758.5453;
    return v - std::floor(v);
}

std::shared_ptr<FreeformAnnotation> bigPolygon() {
    std::vector<MarkPoint> points;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * std::numbers::pi * i / 200;
        const double r = 0.08 + 0.02 * std::sin(5 * a);
        points.push_back({0.5 + r * std::cos(a) * 0.7, 0.5 + r * std::sin(a)});
    }
    auto mark = std::make_shared<FreeformAnnotation>("big-polygon", AnnotationPaint{0xFFE53935u, 3, PaintingStyle::stroke},
                                                     points, AnnotationType::freeform);
    mark->isClosed = true;
    mark->metadata["type"] = "polygon";
    return mark;
}

DrawingCandidatesResult candidates() {
    DrawingCandidatesResult result;
    result.pageNumber = 1;
    result.scaleDenominator = 100;
    for (std::size_t i = 0; i < 1000; ++i) {
        DrawingCandidate wall;
        wall.id = "wall-" + std::to_string(i);
        wall.kind = quillory::CandidateKind::wall;
        const double x = spread(i, 1) * 0.9 + 0.05, y = spread(i, 2) * 0.9 + 0.05;
        wall.chain = {{x, y}, {x + 0.04, y}, {x + 0.04, y + 0.03}};
        wall.thicknessMM = 100 + 200 * spread(i, 3);
        wall.filable = true;
        result.candidates.push_back(std::move(wall));
    }
    for (std::size_t i = 0; i < 300; ++i) {
        DrawingCandidate opening;
        opening.id = "opening-" + std::to_string(i);
        opening.kind = quillory::CandidateKind::opening;
        opening.point = MarkPoint{spread(i, 4) * 0.9 + 0.05, spread(i, 5) * 0.9 + 0.05};
        opening.widthM = 0.8 + 0.6 * spread(i, 6);
        result.candidates.push_back(std::move(opening));
    }
    return result;
}

PageSpacesResult spaces() {
    PageSpacesResult result;
    result.success = true;
    for (std::int64_t i = 0; i < 300; ++i) {
        PageSpace space;
        space.index = i;
        const double x = spread(static_cast<std::size_t>(i), 7) * 0.9 + 0.03, y = spread(static_cast<std::size_t>(i), 8) * 0.9 + 0.03;
        space.points = {{x, y}, {x + 0.05, y}, {x + 0.05, y + 0.04}, {x + 0.02, y + 0.06}, {x, y + 0.04}};
        space.labelPoint = {x + 0.025, y + 0.025};
        space.areaM2 = 12 + 30 * spread(static_cast<std::size_t>(i), 9);
        space.labels = {"Room " + std::to_string(i)};
        result.spaces.push_back(std::move(space));
    }
    return result;
}

struct Session {
    std::unique_ptr<PdfMeasurementEditorController> controller;
    MarkSize size;
    std::vector<AnnotationPtr> dragged;
    std::size_t changed = 0;
};

Session session(double zoom, Tool tool) {
    Session s;
    s.controller = std::make_unique<PdfMeasurementEditorController>(
        [] { return quillory::DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
    PdfMeasurementEditorController& c = *s.controller;
    s.size = {bench_support::kPageWidthPx * zoom, bench_support::kPageHeightPx * zoom};
    c.pageSize = {2384, 1684};
    c.viewSize = s.size;
    std::vector<AnnotationPtr> marks = bench_support::generatedMarkPage(5000).annotations;
    auto polygon = bigPolygon();
    marks.push_back(polygon);
    c.startSession(marks, "page-1", 1, "A1", std::nullopt, 100);
    c.setTool(tool == kCandidates ? PdfMeasureTool::candidates : PdfMeasureTool::space);
    if (tool == kCandidates) c.setCandidates(candidates());
    else c.setPageSpaces(spaces());
    // 200 rectangles moved a little: 200 changed shapes.
    for (const AnnotationPtr& mark : marks) {
        if (s.changed == 200) break;
        const auto* r = dynamic_cast<const RectangleAnnotation*>(mark.get());
        if (!r) continue;
        const MarkRect m = r->rectangle;
        auto moved = std::make_shared<RectangleAnnotation>(mark->id, mark->paint,
                                                           MarkRect{m.left + 0.004, m.top + 0.003, m.right + 0.004, m.bottom + 0.003},
                                                           AnnotationType::rectangle);
        moved->metadata = mark->metadata;
        c.replaceAnnotation(mark->id, moved);
        ++s.changed;
    }
    s.changed = c.changedShapes().size();
    // About 50 box picks: a box grown from the top-left corner.
    for (double edge = 0.05; edge < 1 && c.boxPicks().size() < 50; edge += 0.005) c.pickIn({0, 0, edge, edge});
    const auto& now = c.annotationsNow();
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i]->id == "big-polygon") {
            c.select(static_cast<std::ptrdiff_t>(i));
            s.dragged = {now[i]};
        }
    }
    return s;
}

EditOverlayPainterInputs inputs(std::size_t step) {
    EditOverlayPainterInputs in;
    in.hoveredHandle = quillory::EditOverlayHandle{5000, static_cast<std::ptrdiff_t>(step % 200)};
    in.snapTarget = quillory::CandidateSnap{quillory::SnapKind::vertex, {0.5 + 0.001 * static_cast<double>(step % 50), 0.5}};
    return in;
}

// The window over the page's middle.
void toWindow(cairo_t* cr, MarkSize size) {
    cairo_translate(cr, -(size.width - kWindowWidth) / 2, -(size.height - kWindowHeight) / 2);
}

cairo_surface_t* whiteWindow() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWindowWidth, kWindowHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

// Records the fills and strokes a paint makes and nothing else: replayed,
// they are cairo's own cost of the very same paths.
class PathRecorder : public bench_support::KnownSizeCanvas {
public:
    struct Item {
        CanvasPath path;
        std::uint32_t color;
        CanvasFillRule rule;
        std::optional<CanvasStroke> stroke;
    };
    std::vector<Item> items;
    void fillPath(const CanvasPath& path, std::uint32_t color, CanvasFillRule rule) override {
        items.push_back({path, color, rule, std::nullopt});
    }
    void strokePath(const CanvasPath& path, const CanvasStroke& stroke) override {
        items.push_back({path, 0, CanvasFillRule::nonZero, stroke});
    }
};

void replay(cairo_t* cr, const std::vector<PathRecorder::Item>& items) {
    CairoMeasurementCanvas canvas(cr);
    for (const auto& item : items) {
        if (item.stroke) canvas.strokePath(item.path, *item.stroke);
        else canvas.fillPath(item.path, item.color, item.rule);
    }
}

void BM_Frame(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const Tool tool = static_cast<Tool>(state.range(1));
    const Frame frame = static_cast<Frame>(state.range(2));
    Session s = session(zoom, tool);
    PdfMeasurementEditorController& c = *s.controller;
    if (frame == kDraftPoint) {
        for (int i = 0; i < 12; ++i) c.addPolygonVertex({0.45 + 0.01 * i, 0.45 + 0.004 * (i % 3)});
    }
    // The kept image of layers 1 to 6, the dragged polygon left out for a drag.
    cairo_surface_t* kept = whiteWindow();
    {
        cairo_t* cr = cairo_create(kept);
        toWindow(cr, s.size);
        CairoMeasurementCanvas canvas(cr);
        EditOverlayPainter(c, {}).paintStatic(canvas, s.size, frame == kDrag ? s.dragged : std::vector<AnnotationPtr>{});
        cairo_destroy(cr);
    }
    cairo_surface_t* window = whiteWindow();
    std::size_t step = 0;
    for (auto _ : state) {
        ++step;
        if (frame == kDraftPoint) c.updatePolygonCursor({0.45 + 0.0005 * static_cast<double>(step % 100), 0.47});
        const EditOverlayPainter painter(c, inputs(step));
        cairo_t* cr = cairo_create(window);
        cairo_set_source_surface(cr, kept, 0, 0);
        cairo_paint(cr);
        toWindow(cr, s.size);
        CairoMeasurementCanvas canvas(cr);
        if (frame == kDrag) painter.paintOnly(canvas, s.size, s.dragged);
        painter.paintDynamic(canvas, s.size);
        cairo_destroy(cr);
        cairo_surface_flush(window);
    }
    state.SetLabel(std::string(tool == kCandidates ? "candidates" : "spaces") + ", " +
                   (frame == kHover ? "hover" : frame == kDraftPoint ? "draft point" : "drag"));
    state.counters["changed"] = static_cast<double>(s.changed);
    state.counters["boxPicks"] = static_cast<double>(c.boxPicks().size());
    quillory::bench::goalMs(state, 16);
    cairo_surface_destroy(window);
    cairo_surface_destroy(kept);
}

void BM_FullRepaintOverRaw(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const Tool tool = static_cast<Tool>(state.range(1));
    Session s = session(zoom, tool);
    const EditOverlayPainter painter(*s.controller, inputs(1));
    PathRecorder recorded;
    painter.paint(recorded, s.size);
    cairo_surface_t* window = whiteWindow();
    {
        // Fonts and label layouts warmed up, as in a running program.
        cairo_t* cr = cairo_create(window);
        CairoMeasurementCanvas canvas(cr);
        painter.paint(canvas, s.size);
        cairo_destroy(cr);
    }
    // The saved-mark painter alone over the same marks: what of the repaint is not this painter's own.
    std::vector<AnnotationPtr> marks = s.controller->annotations();
    double rawSeconds = 0, painterSeconds = 0, marksSeconds = 0;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(window);
        toWindow(cr, s.size);
        const auto t0 = std::chrono::steady_clock::now();
        replay(cr, recorded.items);
        cairo_surface_flush(window);
        const auto t1 = std::chrono::steady_clock::now();
        {
            CairoMeasurementCanvas canvas(cr);
            painter.paint(canvas, s.size);
        }
        cairo_surface_flush(window);
        const auto t2 = std::chrono::steady_clock::now();
        {
            CairoMeasurementCanvas canvas(cr);
            painter.paintOnly(canvas, s.size, marks);
        }
        cairo_surface_flush(window);
        const auto t3 = std::chrono::steady_clock::now();
        cairo_destroy(cr);
        rawSeconds += std::chrono::duration<double>(t1 - t0).count();
        painterSeconds += std::chrono::duration<double>(t2 - t1).count();
        marksSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = n > 0 ? rawSeconds * 1000 / n : 0;
    state.counters["painter_ms"] = n > 0 ? painterSeconds * 1000 / n : 0;
    state.counters["marks_ms"] = n > 0 ? marksSeconds * 1000 / n : 0;
    state.counters["ratio"] = rawSeconds > 0 ? painterSeconds / rawSeconds : 0;
    state.counters["paths"] = static_cast<double>(recorded.items.size());
    quillory::bench::goalAtMost(state, "ratio", 1.5);
    state.SetLabel(tool == kCandidates ? "candidates" : "spaces");
    cairo_surface_destroy(window);
}

void BM_ChangedShapes(benchmark::State& state) {
    Session s = session(1, kCandidates);
    std::size_t found = 0;
    for (auto _ : state) found += s.controller->changedShapes().size();
    benchmark::DoNotOptimize(found);
    state.counters["changed"] = static_cast<double>(s.changed);
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgsProduct({{1, 4}, {kCandidates, kSpaces}, {kHover, kDraftPoint, kDrag}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintOverRaw)->ArgsProduct({{1, 4}, {kCandidates, kSpaces}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedShapes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

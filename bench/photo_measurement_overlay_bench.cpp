// The photo measurement overlay at full label detail: a 4032 × 3024 photo
// of an A3 sheet at 1:50 fitted into 1920 × 1080, with 300 finished
// measurements (100 lines, 100 rectangles, 100 polygons), all named.
//   first paint      every label laid out anew
//   hover repaint    the hover moves between two marks, as the overlay does
//                    it: a placing pass on kept layouts finds what changed,
//                    and the paint is clipped to those areas (only labels
//                    whose text changed are laid out again)
//   full repaint     the same hover change painted over the whole overlay
//   hover hit test   one pointer position
//   raw cairo/Pango  the same shapes and chips stroked and filled, the same
//                    texts laid out afresh and shown, without the painter

#include "testing/recording_canvas.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/photo_measurement_painters.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <random>
#include <string>

using namespace vondi;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Photo {
    MeasurementOverlaySettings settings;
    std::vector<painter::Drawable> drawables;
};

const Photo& photo() {
    static const Photo built = [] {
        Photo p;
        MeasurementOverlaySettings& s = p.settings;
        s.currentTool = "select";
        s.scaleDenominator = 50;
        s.paperFormat = "A3";
        s.imageSize = MarkSize{4032, 3024};
        s.containerSize = MarkSize{kWidth, kHeight};
        s.labelDetail = MeasurementLabelDetail::full;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(260, 1660), y(60, 1020), size(30, 160), angle(0, 3.14159);
        for (int i = 0; i < 200; ++i) {
            if (i % 2 == 0) {
                painter::LineDrawable line;
                line.position = {x(random), y(random)};
                line.length = size(random);
                line.rotationAngle = angle(random);
                p.drawables.push_back(line);
            } else {
                painter::RectangleDrawable rect;
                rect.position = {x(random), y(random)};
                rect.size = {size(random), size(random) / 2};
                p.drawables.push_back(rect);
            }
            s.measurementIndices.insert(i);
            s.drawableNames[i] = "Mark " + std::to_string(i + 1);
        }
        for (int i = 0; i < 100; ++i) {
            const CanvasPoint c{x(random), y(random)};
            const double r = size(random) / 2;
            std::vector<CanvasPoint> polygon;
            for (int k = 0; k < 5; ++k) {
                polygon.push_back({c.x + r * std::cos(k * 1.2566), c.y + r * std::sin(k * 1.2566)});
            }
            s.completedPolygons.push_back(std::move(polygon));
            s.polygonNames[i] = "Area " + std::to_string(i + 1);
        }
        return p;
    }();
    return built;
}

PhotoLabelColors colors() { return {.area = 0xFFF59E0Bu, .length = 0xFF3B82F6u, .highlight = 0xFF3B82F6u}; }

std::size_t paintOnce(cairo_t* cr, LabelLayoutCache& layouts, const MeasurementOverlayGesture& gesture,
                      std::vector<PaintedLabel>* painted = nullptr) {
    CairoMeasurementCanvas canvas(cr, layouts);
    MeasurementLabelPainter painter(photo().settings, photo().drawables, gesture, colors());
    painter.collectPainted(painted);
    return painter.paint(canvas, {kWidth, kHeight}).size();
}

std::vector<PaintedLabel> placed(LabelLayoutCache& layouts, const MeasurementOverlayGesture& gesture) {
    std::vector<PaintedLabel> out;
    LayoutOnlyCanvas canvas(layouts);
    MeasurementLabelPainter painter(photo().settings, photo().drawables, gesture, colors());
    painter.collectPainted(&out);
    painter.paint(canvas, {kWidth, kHeight});
    return out;
}

struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void clear() {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

void BM_FirstPaint(benchmark::State& state) {
    Surface s;
    std::size_t labelled = 0;
    for (auto _ : state) {
        LabelLayoutCache layouts;
        s.clear();
        labelled = paintOnce(s.cr, layouts, {});
        cairo_surface_flush(s.surface);
    }
    state.counters["labelled"] = static_cast<double>(labelled);
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterHoverChange(benchmark::State& state) {
    Surface s;
    LabelLayoutCache layouts;
    MeasurementOverlayGesture gesture;
    std::vector<PaintedLabel> shown;
    for (int index : {10, 11}) {
        gesture.hoveredDrawableIndex = index;
        paintOnce(s.cr, layouts, gesture, &shown);
    }
    const std::size_t made = layouts.layoutsMade();
    int turn = 0;
    double areas = 0;
    for (auto _ : state) {
        gesture.hoveredDrawableIndex = 10 + (turn++ & 1);
        const std::vector<CanvasRect> changed = changedAreas(shown, placed(layouts, gesture));
        areas += static_cast<double>(changed.size());
        cairo_save(s.cr);
        for (const CanvasRect& r : changed) {
            const CanvasRect grown = r.inflated(2);
            cairo_rectangle(s.cr, std::floor(grown.left), std::floor(grown.top), std::ceil(grown.width()) + 1,
                            std::ceil(grown.height()) + 1);
        }
        cairo_clip(s.cr);
        cairo_save(s.cr);
        cairo_set_operator(s.cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(s.cr);
        cairo_restore(s.cr);
        paintOnce(s.cr, layouts, gesture, &shown);
        cairo_restore(s.cr);
        cairo_surface_flush(s.surface);
    }
    state.counters["layouts_made"] = static_cast<double>(layouts.layoutsMade() - made);
    state.counters["areas_per_repaint"] = areas / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RepaintAfterHoverChange)->Unit(benchmark::kMillisecond);

void BM_FullRepaintAfterHoverChange(benchmark::State& state) {
    Surface s;
    LabelLayoutCache layouts;
    MeasurementOverlayGesture gesture;
    // Both hover states seen once: their labels' layouts are kept.
    for (int index : {10, 11}) {
        gesture.hoveredDrawableIndex = index;
        paintOnce(s.cr, layouts, gesture);
    }
    const std::size_t made = layouts.layoutsMade();
    int turn = 0;
    for (auto _ : state) {
        gesture.hoveredDrawableIndex = 10 + (turn++ & 1);
        s.clear();
        paintOnce(s.cr, layouts, gesture);
        cairo_surface_flush(s.surface);
    }
    state.counters["layouts_made"] = static_cast<double>(layouts.layoutsMade() - made);
}
BENCHMARK(BM_FullRepaintAfterHoverChange)->Unit(benchmark::kMillisecond);

// A repaint whose hover names a mark for the first time: that one label is laid out.
void BM_RepaintAfterHoverOnANewMark(benchmark::State& state) {
    Surface s;
    LabelLayoutCache layouts;
    paintOnce(s.cr, layouts, {});
    MeasurementOverlayGesture gesture;
    int index = 0;
    const std::size_t made = layouts.layoutsMade();
    for (auto _ : state) {
        gesture.hoveredDrawableIndex = index++ % 200;
        s.clear();
        paintOnce(s.cr, layouts, gesture);
        cairo_surface_flush(s.surface);
    }
    state.counters["layouts_per_paint"] =
        benchmark::Counter(static_cast<double>(layouts.layoutsMade() - made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RepaintAfterHoverOnANewMark)->Unit(benchmark::kMillisecond);

void BM_HoverHitTest(benchmark::State& state) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight);
    std::vector<CanvasPoint> points;
    for (int i = 0; i < 1024; ++i) points.push_back({x(random), y(random)});
    std::size_t hits = 0, i = 0;
    for (auto _ : state) {
        const auto hit = hitTestMeasurements(photo().settings, photo().drawables, points[i++ & 1023]);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMicrosecond);

void BM_RawCairoAndPango(benchmark::State& state) {
    // What the painter drew, taken from one recorded paint: paths, chips and texts.
    testing_support::RecordingCanvas recorded;
    MeasurementLabelPainter painter(photo().settings, photo().drawables, {}, colors());
    painter.paint(recorded, {kWidth, kHeight});
    std::vector<std::pair<CanvasPoint, CanvasPoint>> segments;
    for (const painter::Drawable& d : photo().drawables) {
        if (const auto* line = std::get_if<painter::LineDrawable>(&d)) segments.push_back(lineShapeEnds(*line));
    }
    Surface s;
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    for (auto _ : state) {
        s.clear();
        cairo_t* cr = s.cr;
        cairo_set_line_width(cr, 2);
        for (const auto& [a, b] : segments) {
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
        }
        for (const auto& polygon : photo().settings.completedPolygons) {
            cairo_move_to(cr, polygon[0].x, polygon[0].y);
            for (const CanvasPoint& p : polygon) cairo_line_to(cr, p.x, p.y);
            cairo_close_path(cr);
        }
        cairo_stroke(cr);
        // The chips as plain boxes around their texts.
        for (const auto& run : recorded.textRuns()) {
            const CanvasRect box = run.deviceBox().inflated(3);
            cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
        }
        cairo_fill(cr);
        PangoContext* context = pango_font_map_create_context(fonts);
        for (const auto& run : recorded.textRuns()) {
            PangoLayout* layout = pango_layout_new(context);
            PangoFontDescription* font = pango_font_description_from_string("Sans");
            pango_font_description_set_absolute_size(font, run.style.fontSize * PANGO_SCALE);
            pango_font_description_set_weight(font, static_cast<PangoWeight>(run.style.weight));
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            pango_layout_set_text(layout, run.text.data(), static_cast<int>(run.text.size()));
            const CanvasRect box = run.deviceBox();
            cairo_move_to(cr, box.left, box.top);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        g_object_unref(context);
        cairo_surface_flush(s.surface);
    }
    state.counters["texts"] = static_cast<double>(recorded.textRuns().size());
}
BENCHMARK(BM_RawCairoAndPango)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The measurement labels of a generated page of 5,000 marks: their texts,
// placing them on a crowded A1 sheet, and laying their texts out with Pango
// (kept layouts beside a fresh layout for every text).

#include "bench/bench_goal.h"
#include "bench/measurement_page_support.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

namespace {

using namespace vondi;

// Times the three stages of a measurement label separately: producing its text, finding it a
// place, and laying the text out. The page and its label texts are built once on first use and
// shared, so benchmarks fetch them before their loops to keep that cost out. The three layout
// benchmarks use the same texts, size and weight, which makes a warm cache, a cold cache and plain
// Pango comparable.
constexpr std::size_t kMarks = 5000;

const AnnotationOverlayData& page() {
    static const AnnotationOverlayData data = bench_support::generatedMarkPage(kMarks);
    return data;
}

// One text per label: the mark's text, or its id when it has none.
const std::vector<std::string>& labelTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        const std::vector<std::optional<std::string>> texts = annotationMeasurementTexts(page(), "metric");
        // Relies on the texts coming back in the order of the annotations, one for each, so that
        // index i means the same mark in both. The id stands in for a missing text, which leaves
        // every label with something to lay out.
        for (std::size_t i = 0; i < texts.size(); ++i) out.push_back(texts[i].value_or(page().annotations[i]->id));
        return out;
    }();
    return texts;
}

void BM_LabelTextsOfGeneratedPage(benchmark::State& state) {
    quillory::bench::goalMs(state, 3);
    const AnnotationOverlayData& data = page();
    std::size_t texts = 0;
    for (auto _ : state) {
        std::vector<std::optional<std::string>> all = annotationMeasurementTexts(data, "metric");
        // Reset each round so the counter reports the marks with a text on one page and not a sum
        // over all iterations.
        texts = 0;
        for (const std::optional<std::string>& text : all) texts += text.has_value();
        benchmark::DoNotOptimize(all);
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_LabelTextsOfGeneratedPage)->Unit(benchmark::kMillisecond);

void BM_PlaceCrowdedLabels(benchmark::State& state) {
    const std::vector<CanvasPoint> centres = bench_support::labelCentres(kMarks);
    const std::vector<std::string>& texts = labelTexts();
    bench_support::KnownSizeCanvas canvas;
    std::size_t moved = 0;
    for (auto _ : state) {
        // Each round starts with nothing occupied. A list kept from the round before would make
        // the labels compete with their own earlier boxes.
        LabelOccupiedList occupied;
        moved = 0;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            // Rotation and area follow different periods: i = 0 and 10 are both, 5 is only
            // rotated, 2 is only an area.
            const std::optional<CanvasRect> box = MeasurementLabelRenderer::drawLabel(
                canvas, texts[i], centres[i], 0xFFF59E0Bu, 0xFF3B82F6u,
                {.rotated = i % 5 == 0, .isArea = i % 2 == 0, .occupied = &occupied});
            // Adds 1 when a box came back with its centre away from the one asked for; a label
            // without a box adds 0.
            moved += box && box->center() != centres[i];
        }
        benchmark::DoNotOptimize(occupied);
        if (occupied.size() != kMarks) state.SkipWithError("not every label was recorded");
    }
    state.counters["moved"] = static_cast<double>(moved);
}
BENCHMARK(BM_PlaceCrowdedLabels)->Unit(benchmark::kMillisecond);

// The kept layouts on a repaint: nothing is laid out again.
void BM_LayoutLabelTextsKept(benchmark::State& state) {
    const std::vector<std::string>& texts = labelTexts();
    LabelLayoutCache layouts;
    // Fills the cache before timing. The loop below has to ask with the same size and weight, or
    // it would measure layouts that were not prepared here.
    for (const std::string& text : texts) layouts.measure(text, 13, 800);
    const std::size_t made = layouts.layoutsMade();
    for (auto _ : state) {
        for (const std::string& text : texts) benchmark::DoNotOptimize(layouts.measure(text, 13, 800));
    }
    // Makes the benchmark fail instead of reporting a figure that includes new layouts.
    if (layouts.layoutsMade() != made) state.SkipWithError("a repaint laid texts out again");
}
BENCHMARK(BM_LayoutLabelTextsKept)->Unit(benchmark::kMillisecond);

// The first paint: every distinct text laid out once into a new cache.
void BM_LayoutLabelTextsFirstPaint(benchmark::State& state) {
    const std::vector<std::string>& texts = labelTexts();
    LabelLayoutCache layouts;
    for (auto _ : state) {
        // Clearing is part of the timed work. It also means that the size read after the loop is
        // that of a single pass, with repeated texts counted once.
        layouts.clear();
        for (const std::string& text : texts) benchmark::DoNotOptimize(layouts.measure(text, 13, 800));
    }
    state.counters["layouts"] = static_cast<double>(layouts.size());
}
BENCHMARK(BM_LayoutLabelTextsFirstPaint)->Unit(benchmark::kMillisecond);

// Raw Pango: a fresh layout for every text, as a painter without the cache would.
void BM_RawPangoLayout(benchmark::State& state) {
    const std::vector<std::string>& texts = labelTexts();
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // The absolute size is in Pango units, 13 * 1024 = 13312, and is not scaled by the font
    // resolution. Ultrabold is weight 800, so both values match the 13 and 800 given to the cache.
    pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
    pango_font_description_set_weight(font, PANGO_WEIGHT_ULTRABOLD);
    for (auto _ : state) {
        for (const std::string& text : texts) {
            PangoLayout* layout = pango_layout_new(context);
            // The layout takes its own copy of the description, so one font serves all texts and
            // is freed after the loop.
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            PangoRectangle logical;
            // Pango lays text out lazily, so asking for the extents is what triggers the work.
            // Without this call the loop would time little more than creating objects.
            pango_layout_get_extents(layout, nullptr, &logical);
            benchmark::DoNotOptimize(logical);
            g_object_unref(layout);
        }
    }
    pango_font_description_free(font);
    g_object_unref(context);
}
BENCHMARK(BM_RawPangoLayout)->Unit(benchmark::kMillisecond);

}  // namespace

// The stock main is enough, since Pango's cairo font map needs no display.
BENCHMARK_MAIN();

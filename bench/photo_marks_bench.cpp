// A photo's 5,000 mixed marks through the save inputs and the plan against
// 5,000 held marks, their conversion to drawables with a resize, and 200
// damage boxes painted beside the same outlines and name tags drawn with
// cairo and Pango directly.

#include "app/screens/assessments/widgets/bounding_box_painter.h"
#include "app/screens/assessments/widgets/measurement_annotation_converter.h"
#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/screens/assessments/widgets/measurement_scaling_helper.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/damage_item.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <random>

namespace {

using namespace vondi;

constexpr std::size_t kMarks = 5000;
constexpr std::size_t kBoxes = 200;
constexpr MarkSize kPhoto{4000, 3000};
constexpr AnnotationPaint kPaint{0xFFF44336u, 2.0f, PaintingStyle::stroke};

// Lines, arrows, rectangles, ovals, runs, outlines (some with holes), grouped
// pairs and counts, in a fixed mix. `moved` shifts every tenth mark beyond
// the fourth decimal and relabels every seventh, as an edit session would.
std::vector<AnnotationPtr> photoMarks(bool edited) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(0.05, 0.9);
    std::vector<AnnotationPtr> marks;
    marks.reserve(kMarks);
    for (std::size_t i = 0; i < kMarks; ++i) {
        const double x = at(random), y = at(random);
        const double shift = edited && i % 10 == 0 ? 0.001 : 0;
        const std::string id = "0x" + std::to_string(1000 + i);
        AnnotationPtr mark;
        switch (i % 8) {
            case 0: mark = std::make_shared<LinearAnnotation>(id, kPaint, MarkPoint{x + shift, y}, MarkPoint{x + 0.05, y + 0.02}, AnnotationType::line); break;
            case 1: mark = std::make_shared<LinearAnnotation>(id, kPaint, MarkPoint{x, y}, MarkPoint{x + 0.03, y + shift}, AnnotationType::arrow); break;
            case 2: mark = std::make_shared<RectangleAnnotation>(id, kPaint, MarkRect{x + shift, y, x + 0.04, y + 0.03}, AnnotationType::rectangle); break;
            case 3: mark = std::make_shared<OvalAnnotation>(id, kPaint, MarkRect{x, y, x + 0.02, y + 0.02}, AnnotationType::oval); break;
            case 4: {
                auto run = std::make_shared<FreeformAnnotation>(id, kPaint, std::vector<MarkPoint>{{x, y}, {x + 0.02, y}, {x + 0.04, y + 0.01 + shift}, {x + 0.08, y + 0.05}}, AnnotationType::freeform);
                mark = run;
                break;
            }
            case 5: {
                auto outline = std::make_shared<FreeformAnnotation>(id, kPaint, std::vector<MarkPoint>{{x, y}, {x + 0.05, y}, {x + 0.05, y + 0.05}, {x, y + 0.05 + shift}}, AnnotationType::freeform);
                outline->isClosed = true;
                outline->metadata = Json::object({{"type", "polygon"}});
                if (i % 16 == 5) {
                    outline->metadata["holes"] = Json::parse(R"([[{"x":0.1,"y":0.1},{"x":0.11,"y":0.1},{"x":0.11,"y":0.11}]])");
                }
                mark = outline;
                break;
            }
            case 6: {
                auto grouped = std::make_shared<RectangleAnnotation>(id, kPaint, MarkRect{x, y, x + 0.02, y + 0.02 + shift}, AnnotationType::rectangle);
                grouped->metadata = Json::object({{"group", "Deck " + std::to_string(i / 80)}});
                mark = grouped;
                break;
            }
            default: {
                auto count = std::make_shared<FreeformAnnotation>(id, kPaint, std::vector<MarkPoint>{{x, y}}, AnnotationType::freeform);
                count->metadata = Json::object({{"countIndex", static_cast<std::int64_t>(i)}, {"layer", i % 3 ? "Lights" : "Sockets"}});
                count->label = "Downlight x 2";
                mark = count;
            }
        }
        if (edited && i % 7 == 0 && i % 8 != 7) mark->label = "Edited " + std::to_string(i);
        marks.push_back(std::move(mark));
    }
    return marks;
}

const std::vector<HeldMark>& heldMarks() {
    static const std::vector<HeldMark> held = [] {
        const std::vector<AnnotationPtr> saved = photoMarks(false);
        const std::vector<MarkSaveInput> inputs = buildMarkSaveInputs(saved, {}, kPhoto, "A4", 100, std::nullopt);
        std::vector<HeldMark> out;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            out.push_back({saved[i]->id, markGeometryKey(*saved[i]), inputs[i].fingerprint, {}});
        }
        return out;
    }();
    return held;
}

void BM_SaveInputsAndPlanOf5000Marks(benchmark::State& state) {
    const std::vector<AnnotationPtr> marks = photoMarks(true);
    const std::vector<HeldMark>& held = heldMarks();
    std::size_t upserts = 0, deletions = 0;
    for (auto _ : state) {
        const std::vector<MarkSaveInput> inputs = buildMarkSaveInputs(marks, {}, kPhoto, "A4", 100, std::nullopt);
        const MarkSavePlan plan = planMarkSave(marks, inputs, held);
        upserts = plan.upsertIndices.size();
        deletions = plan.deletions.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["upserts"] = static_cast<double>(upserts);
    state.counters["deletions"] = static_cast<double>(deletions);
}
BENCHMARK(BM_SaveInputsAndPlanOf5000Marks)->Unit(benchmark::kMillisecond);

void BM_DrawablesOf5000MarksFittedIntoTheView(benchmark::State& state) {
    const std::vector<AnnotationPtr> marks = photoMarks(false);
    for (auto _ : state) {
        std::vector<painter::Drawable> drawables = MeasurementAnnotationConverter::annotationsToDrawables(marks, kPhoto);
        drawables = MeasurementScalingHelper::scaleDrawables(drawables, kPhoto, kPhoto, {1280, 800});
        benchmark::DoNotOptimize(drawables);
    }
}
BENCHMARK(BM_DrawablesOf5000MarksFittedIntoTheView)->Unit(benchmark::kMillisecond);

constexpr int kOverlayWidth = 1600, kOverlayHeight = 1200;

struct Boxes {
    DamageItemList items;
    std::vector<std::array<double, 4>> pixels;
};

const Boxes& damageBoxes() {
    static const Boxes boxes = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> at(2, 88);
        auto items = std::make_shared<std::vector<DamageItemPtr>>();
        Boxes out;
        for (std::size_t i = 0; i < kBoxes; ++i) {
            auto item = std::make_shared<DamageItem>("damage-" + std::to_string(i));
            const double x = at(random), y = at(random);
            item->boundingBox = std::vector<double>{x, y, x + 8, y + 6};
            item->name = "Crack " + std::to_string(i);
            out.pixels.push_back({x * kOverlayWidth / 100, y * kOverlayHeight / 100, (x + 8) * kOverlayWidth / 100,
                                  (y + 6) * kOverlayHeight / 100});
            items->push_back(std::move(item));
        }
        out.items = std::move(items);
        return out;
    }();
    return boxes;
}

struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kOverlayWidth, kOverlayHeight);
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

void BM_Paint200DamageBoxes(benchmark::State& state) {
    const Boxes& boxes = damageBoxes();
    Surface surface;
    // The overlay as a user holds one box: outline, fill, name tag and handles on top of every initial.
    const BoundingBoxPainter painter(boxes.items, 3, 3, (*boxes.items)[3]);
    for (auto _ : state) {
        surface.clear();
        painter.paint(surface.cr, kOverlayWidth, kOverlayHeight);
        cairo_surface_flush(surface.surface);
    }
}
BENCHMARK(BM_Paint200DamageBoxes)->Unit(benchmark::kMicrosecond);

// The same boxes drawn straight with cairo and Pango: each outline and a
// name tag on its plate, one layout per text as direct drawing code makes it.
void BM_Raw200OutlinesAndNameTags(benchmark::State& state) {
    const Boxes& boxes = damageBoxes();
    Surface surface;
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    for (auto _ : state) {
        surface.clear();
        cairo_t* cr = surface.cr;
        for (std::size_t i = 0; i < kBoxes; ++i) {
            const auto& [left, top, right, bottom] = boxes.pixels[i];
            cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 1);
            cairo_set_line_width(cr, 2);
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            cairo_stroke(cr);
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, font);
            const std::string& name = *(*boxes.items)[i]->name;
            pango_layout_set_text(layout, name.c_str(), static_cast<int>(name.size()));
            int width = 0, height = 0;
            pango_layout_get_pixel_size(layout, &width, &height);
            cairo_set_source_rgba(cr, 0, 0, 0, 125 / 255.0);
            cairo_rectangle(cr, left, top - height - 4, width + 8, height + 4);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 1);
            cairo_move_to(cr, left + 4, top - height - 2);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_surface_flush(surface.surface);
    }
    pango_font_description_free(font);
}
BENCHMARK(BM_Raw200OutlinesAndNameTags)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

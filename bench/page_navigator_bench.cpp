// The page rail beside a drawing of 200 sheets: the first frame of its tiles
// (placeholders, only tiles in view asking for renders), the time until every
// visible tile shows its page beside poppler rendering the same thumbnails
// alone, scroll frames, and a main-view render while the rail renders.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/page_navigator_bench
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_document.h"
#include "testing/drawing_sheets.h"
#include "testing/loop.h"
#include "vondi_common/models/assessment_file.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>
#include <poppler.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace quillory;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const std::string& sheetSet() {
    static const std::string bytes =
        testing_support::drawingSheetsPdf({.sheets = 200, .lineSegments = 4000, .hatchedRegions = 40, .textRuns = 400});
    return bytes;
}

int uniqueFile = 0;

std::shared_ptr<vondi::AssessmentFile> drawingFile() {
    const std::string id = "bench-" + std::to_string(uniqueFile++);
    vondi::S3Object object(id + "-object", "bench", id + ".pdf");
    object.holdBytes(vondi::Bytes(sheetSet().begin(), sheetSet().end()));
    auto file = std::make_shared<vondi::AssessmentFile>(id, id + ".pdf", object);
    markMainPdfReady(*file);
    return file;
}

struct Stage;
std::shared_ptr<const vondi::AssessmentFile> stageFile(Stage& stage);

// A 240 x 1000 rail in an offscreen window, drawn into an image surface on demand.
struct Stage {
    Gtk::OffscreenWindow window;
    PageNavigator* rail = nullptr;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 1000);

    std::shared_ptr<vondi::AssessmentFile> file;
    explicit Stage(std::shared_ptr<vondi::AssessmentFile> shown) : file(shown) {
        PageNavigatorInputs inputs{.assessmentId = "a1", .file = std::move(shown)};
        inputs.onPageSelected = [](int) {};
        inputs.totalPages = 200;
        rail = Gtk::manage(new PageNavigator(engine::Ref(), std::move(inputs)));
        rail->set_size_request(240, 1000);
        window.add(*rail);
        window.show_all();
    }
    ~Stage() { cairo_surface_destroy(frame); }
    double drawMs() {
        cairo_t* cr = cairo_create(frame);
        const auto start = Clock::now();
        gtk_widget_draw(GTK_WIDGET(rail->gobj()), cr);
        cairo_surface_flush(frame);
        const double ms = msSince(start);
        cairo_destroy(cr);
        return ms;
    }
    bool loaded() {
        return testing_support::pumpUntil([&] { return rail->loaded(); }, std::chrono::seconds(120));
    }
    bool visibleTilesShown() {
        return testing_support::pumpUntil(
            [&] { return rail->thumbnailRenders() > 0 && rail->thumbnailsRendered() == rail->thumbnailRenders(); },
            std::chrono::seconds(120));
    }
};

std::shared_ptr<const vondi::AssessmentFile> stageFile(Stage& stage) { return stage.file; }

PopplerDocument* rawOpen(const std::string& bytes) {
    GBytes* held = g_bytes_new_static(bytes.data(), bytes.size());
    PopplerDocument* document = poppler_document_new_from_bytes(held, nullptr, nullptr);
    g_bytes_unref(held);
    return document;
}

double rawThumbnailMs(PopplerDocument* document, int page, double scale) {
    const auto start = Clock::now();
    PopplerPage* p = poppler_document_get_page(document, page);
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w * scale), int(h * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(p);
    return msSince(start);
}

void BM_RailFirstFrameAndVisibleThumbnails(benchmark::State& state) {
    PopplerDocument* raw = rawOpen(sheetSet());
    double firstFrame = 0, allVisible = 0, rawVisible = 0, renders = 0;
    for (auto _ : state) {
        Stage stage(drawingFile());
        if (!stage.loaded()) {
            state.SkipWithError("the document never loaded");
            break;
        }
        // The frame after the tiles went in: 200 placeholders, renders asked only for those in view.
        firstFrame += stage.drawMs();
        const auto start = Clock::now();
        if (!stage.visibleTilesShown()) {
            state.SkipWithError("the thumbnails never came");
            break;
        }
        allVisible += msSince(start);
        renders += stage.rail->thumbnailRenders();
        // poppler alone on the same thumbnails, at the scale the rail used.
        const double scale = std::min(110.0 / testing_support::kA1WidthPt, 146.0 / testing_support::kA1HeightPt);
        for (int page = 0; page < stage.rail->thumbnailRenders(); ++page) rawVisible += rawThumbnailMs(raw, page, scale);
    }
    g_object_unref(raw);
    // The tiles made again (the host's rebuild with another page total), then the frame.
    double rebuilt = 0, built = 0;
    {
        Stage stage(drawingFile());
        if (stage.loaded()) {
            for (int i = 0; i < 5; ++i) {
                PageNavigatorInputs again{.assessmentId = "a1", .file = stageFile(stage)};
                again.totalPages = 201 + i;
                const auto start = Clock::now();
                stage.rail->update(std::move(again));
                built += msSince(start) / 5;
                testing_support::pumpUntilIdle();
                stage.drawMs();
                rebuilt += msSince(start) / 5;
            }
        }
    }
    state.counters["rebuild_200_tiles_and_frame_ms"] = rebuilt;
    state.counters["rebuild_200_tiles_ms"] = built;
    const double n = double(state.iterations());
    state.counters["first_frame_ms"] = firstFrame / n;
    state.counters["visible_tiles"] = renders / n;
    state.counters["visible_shown_ms"] = allVisible / n;
    state.counters["raw_visible_ms"] = rawVisible / n;
}
BENCHMARK(BM_RailFirstFrameAndVisibleThumbnails)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RailScrollFrame(benchmark::State& state) {
    Stage stage(drawingFile());
    if (!stage.loaded() || !stage.visibleTilesShown()) {
        state.SkipWithError("the rail never settled");
        return;
    }
    auto* grid = dynamic_cast<Gtk::ScrolledWindow*>(
        [&]() -> Gtk::Widget* {
            std::vector<Gtk::Widget*> stack{stage.rail};
            while (!stack.empty()) {
                Gtk::Widget* w = stack.back();
                stack.pop_back();
                if (w->get_name() == "page_grid") return w;
                if (auto* c = dynamic_cast<Gtk::Container*>(w)) for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
            }
            return nullptr;
        }());
    if (!grid) {
        state.SkipWithError("no grid");
        return;
    }
    auto adjustment = grid->get_vadjustment();
    double total = 0, worst = 0;
    for (auto _ : state) {
        double next = adjustment->get_value() + 120;
        if (next > adjustment->get_upper() - adjustment->get_page_size()) next = 0;
        adjustment->set_value(next);
        testing_support::pumpUntilIdle();
        const double ms = stage.drawMs();
        total += ms;
        worst = std::max(worst, ms);
    }
    state.counters["frame_ms"] = total / double(state.iterations());
    state.counters["worst_frame_ms"] = worst;
    state.counters["renders_asked"] = stage.rail->thumbnailRenders();
}
BENCHMARK(BM_RailScrollFrame)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main view's render of a sheet, alone and while the rail's thumbnails render.
void BM_MainRenderBesideTheRail(benchmark::State& state) {
    const bool railRendering = state.range(0) == 1;
    auto document = engine::ui::pdf::Document::openBytesNow(std::make_shared<const std::string>(sheetSet()));
    const double mainScale = 1.2;
    double total = 0;
    int page = 0;
    for (auto _ : state) {
        std::vector<engine::Future<engine::ui::pdf::RenderedImage>> thumbnails;
        if (railRendering) {
            for (int i = 0; i < 10; ++i) {
                thumbnails.push_back(document->render({.page = 100 + (page * 10 + i) % 100,
                                                       .scale = 0.06,
                                                       .priority = engine::ui::pdf::RenderPriority::thumbnail}));
            }
        }
        const auto start = Clock::now();
        auto main = document->render({.page = page++ % 100, .scale = mainScale});
        testing_support::pumpUntil([&] { return main.isDone(); }, std::chrono::seconds(60));
        total += msSince(start);
        for (auto& t : thumbnails) testing_support::pumpUntil([&] { return t.isDone(); }, std::chrono::seconds(60));
    }
    state.counters["main_render_ms"] = total / double(state.iterations());
}
BENCHMARK(BM_MainRenderBesideTheRail)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "page_navigator_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The grouped photo panel with 500 photos in 30 locations, each photo's
// bytes on hand (800 x 600 PNG). Goals on one core: from building the panel
// to its first painted frame under 200 ms, the photos decoding on workers
// afterwards; one scroll step of the list, until painted, under 16 ms. The
// decoded pixels are bounded by the tiles: each photo is decoded to fit a
// square of the tile's side in 64 px steps, reported as decoded_MiB_bound.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" build/bench/grouped_image_panel_bench

#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"

#include <benchmark/benchmark.h>
#include <cairomm/cairomm.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::vector<std::uint8_t> photoBytes() {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 800, 600);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(0.8, 0.78, 0.74);
    cr->paint();
    cr->set_source_rgb(0.45, 0.32, 0.22);
    cr->rectangle(0, 430, 800, 170);
    cr->fill();
    std::vector<std::uint8_t> bytes;
    surface->write_to_png_stream([&](const unsigned char* data, unsigned int length) {
        bytes.insert(bytes.end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    });
    return bytes;
}

std::vector<vondi::AssessmentImagePtr> photos() {
    const auto bytes = photoBytes();
    std::vector<vondi::AssessmentImagePtr> images;
    for (int n = 0; n < 500; ++n) {
        vondi::S3Object object("o" + std::to_string(n), "bucket", "photos/" + std::to_string(n) + ".png");
        object.holdBytes(bytes);
        auto image = std::make_shared<vondi::AssessmentImage>("img-" + std::to_string(n), object);
        image->location = "Room " + std::to_string(n % 30);
        image->authenticity = 50 + n % 50;
        images.push_back(image);
    }
    return images;
}

struct Panel {
    Gtk::Window window;
    quillory::GroupedImagePanel* panel = nullptr;
};

std::unique_ptr<Panel> build(engine::Ref ref, const std::vector<vondi::AssessmentImagePtr>& images) {
    auto host = std::make_unique<Panel>();
    host->window.set_default_size(420, 900);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    quillory::GroupedImagePanelInputs inputs;
    inputs.images = images;
    inputs.onImageSelected = [](vondi::AssessmentImagePtr) {};
    inputs.onImagesUploaded = [](std::vector<vondi::AssessmentImagePtr>) {};
    inputs.assessment = std::make_shared<vondi::Assessment>("a1");
    host->panel = Gtk::manage(new quillory::GroupedImagePanel(std::move(ref), std::move(inputs)));
    layer->setContent(*host->panel);
    host->window.add(*layer);
    return host;
}

void waitForPaint(Gtk::Widget& widget) {
    bool painted = false;
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { painted = true; });
    while (!painted) Gtk::Main::iteration(true);
}

void BM_FirstPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    auto container = std::make_shared<engine::ProviderContainer>();
    const auto images = photos();
    {
        auto root = std::make_unique<engine::ListenerScope>(*container);
        for (auto _ : state) {
            auto host = build(root->ref(), images);
            host->window.show_all();
            waitForPaint(*host->panel);
            state.PauseTiming();
            host->window.hide();
            host.reset();
            drain();
            state.ResumeTiming();
        }
    }
    container->dispose();
    drain();
}

void BM_ScrollStep(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    const auto images = photos();
    {
        auto root = std::make_unique<engine::ListenerScope>(*container);
        auto host = build(root->ref(), images);
        host->window.show_all();
        waitForPaint(*host->panel);
        // The photos decoded first, so the steps measure scrolling alone.
        testing_support::pumpUntilIdle();
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(testing_support::findByName(*host->panel, "image_panel_scroller"));
        auto adjustment = scroller->get_vadjustment();
        double y = 0;
        for (auto _ : state) {
            y += 120;
            if (y > adjustment->get_upper() - adjustment->get_page_size()) y = 0;
            adjustment->set_value(y);
            waitForPaint(*scroller);
        }
        // The decode step the tiles reached, as the bound of decoded memory (4 bytes a pixel, 4:3 photos).
        int side = 0;
        if (auto* tile = testing_support::findByName(*host->panel, "image_tile_img-0")) side = tile->get_allocated_height();
        const double step = ((side + 63) / 64) * 64;
        state.counters["tile_px"] = side;
        state.counters["decoded_MiB_bound"] = 500.0 * step * (step * 0.75) * 4 / (1024.0 * 1024.0);
        host->window.hide();
    }
    container->dispose();
    drain();
}

BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

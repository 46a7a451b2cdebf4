// The BIM viewer showing a direction it fetched before, and the file viewer
// dispatch given an entry of the same id, against their frame goal:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/file_viewer_switch_bench
#include "app/screens/assessments/tender/widgets/viewers/bim_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "bench/bench_goal.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using namespace quillory;

// The window and the cairo surface both take this size, so a frame paints the whole window without
// clipping or scaling.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Counts in fractional milliseconds on the steady clock, so a change of the wall clock during a
// run can't skew a result.
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Paints the widget into an image surface and needs no visible window. Work that is already queued
// runs first, so what a click or a new input set off is part of the measured frame.
void drawFrame(Gtk::Widget& widget, cairo_surface_t* surface) {
    // The layout a frame runs before it draws.
    testing_support::pumpUntilIdle();
    // GTK normally leaves a pending resize to the frame clock. Applying it here keeps the draw
    // below from using old sizes.
    if (GTK_IS_CONTAINER(widget.gobj())) gtk_container_check_resize(GTK_CONTAINER(widget.gobj()));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget.gobj(), cr);
    cairo_destroy(cr);
    // Finishes drawing that cairo may still hold back, so its cost falls inside the caller's
    // timing.
    cairo_surface_flush(surface);
}

// Services on loopback: the model's previews and a stored CSV file.
struct Services {
    FakeBackend backend;
    std::unique_ptr<testing_support::DemoSession> session;
    Services() {
        testing_support::useLoopbackRest(backend);
        // Answers any id and any direction with the same 1600 by 1000 PNG, so switching direction
        // changes which cached image is used but not how large it is.
        backend.on("GET", "/go-api/assessment-files/:id/bim-preview", [](const LoggedRequest&) {
            return Reply::text(200, testing_support::solidPicture(1600, 1000, "png"), "image/png");
        });
        // Signing only builds an address from the key: "k/rates.csv" becomes the base URL plus
        // "/blob/k/rates.csv", which the wildcard route below serves. The handler captures this,
        // so the object must stay at one address while the backend runs.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = vondi::Json::parse(request.body).value("key", "");
            return Reply::json(200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
        });
        backend.on("GET", "/blob/*", [](const LoggedRequest&) {
            return Reply::text(200, "Item,Unit,Rate\nPartition,m2,38.50\n", "text/csv");
        });
        // Made last, once the routes are registered, so a request sent while the session is set up
        // finds its handler.
        session = std::make_unique<testing_support::DemoSession>(backend);
    }
    // Built on first use and never deleted, so both benchmarks share one backend and session, and
    // the handlers' captured pointer stays valid until the process ends.
    static Services& shared() {
        static Services* services = new Services();
        return *services;
    }
};

// Choosing a direction fetched before: its image shown and painted.
void BM_BimCachedDirection(benchmark::State& state) {
    Services& services = Services::shared();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    Gtk::OffscreenWindow window;
    window.set_default_size(kWidth, kHeight);
    FileViewerItem item{.id = "model", .name = "model.ifc", .s3Object = vondi::S3Object("s", "b", "k/model.ifc")};
    auto* viewer = Gtk::manage(new BimFileViewer(services.session->ref(), {.item = item}));
    window.add(*viewer);
    window.show_all();
    // Fetches both directions before timing. Waiting for the image as well as for the end of
    // loading means each one has really been shown once.
    for (const auto view : {vondi::BimPreviewView::iso, vondi::BimPreviewView::north}) {
        viewer->choose(view);
        testing_support::pumpUntil([&] { return !viewer->loading() && viewer->imageShown(); }, std::chrono::seconds(60));
    }
    // An untimed frame takes the first layout and any leftover work, so neither reaches the first
    // iteration or the request count read next.
    drawFrame(window, surface);
    const std::uint64_t fetched = viewer->requests();
    bool north = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Starts with iso because the warm-up ended on north. Each iteration therefore changes the
        // direction and never chooses the one already shown.
        viewer->choose(north ? vondi::BimPreviewView::north : vondi::BimPreviewView::iso);
        north = !north;
        drawFrame(window, surface);
        // Manual time is given in seconds, so a 12 ms frame is reported as 0.012.
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    // Counts only requests made after the warm-up; a direction that is fetched again shows here as
    // a number above 0. The goal below finds this counter by its string, so the two names must
    // stay equal.
    state.counters["requests_while_switching"] = static_cast<double>(viewer->requests() - fetched);
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "requests_while_switching", 0);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BimCachedDirection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The dispatch given an entry of the same id (a renamed file): the viewer kept, the frame painted.
void BM_DispatchSameIdSwitch(benchmark::State& state) {
    Services& services = Services::shared();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    Gtk::OffscreenWindow window;
    window.set_default_size(kWidth, kHeight);
    // Each call makes a new record with the same id and stored object. Only the name differs, as
    // in "Rates 1.csv" and "Rates 2.csv", which makes the switch a rename and not a different
    // file.
    const auto file = [](int n) {
        return std::make_shared<vondi::AssessmentFile>("rates", "Rates " + std::to_string(n) + ".csv",
                                                       vondi::S3Object("s-rates", "b", "k/rates.csv"));
    };
    auto* viewer = Gtk::manage(
        new FileViewer(services.session->ref(), FileViewer::assessmentFileInputs("a1", 0, file(0), [](int) {})));
    window.add(*viewer);
    window.show_all();
    // The preview is looked up again on each poll because it may not be in the widget tree yet. A
    // missing widget gives null, which simply keeps the wait going.
    testing_support::pumpUntil([&] {
        auto* preview = dynamic_cast<vondi::SpreadsheetPreview*>(testing_support::findByName(window, "spreadsheet_preview"));
        return preview && !preview->loading();
    }, std::chrono::seconds(30));
    drawFrame(window, surface);
    // The baseline is taken after the first viewer has loaded, so building that one isn't counted
    // as a rebuild.
    const int built = viewer->viewersBuilt();
    // Starts at 1 because file(0) is already shown; the first timed input thus brings a new name
    // too.
    int n = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        viewer->setInputs(FileViewer::assessmentFileInputs("a1", 0, file(n++), [](int) {}));
        drawFrame(window, surface);
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    // Stays 0 as long as the dispatch keeps its viewer through the renames. A viewer built anew
    // for each of the 20 iterations would give 20.
    state.counters["viewers_rebuilt"] = viewer->viewersBuilt() - built;
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "viewers_rebuilt", 0);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DispatchSameIdSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own arguments out of argv first, then the benchmark library parses the rest.
    gtk_init(&argc, &argv);
    // GTK was started through its C function and no Gtk::Main object exists, so gtkmm's type
    // wrappers have to be registered before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Dropped photos and the photo picker at the practical limit:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/image_drop_bench
#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/widgets/shared/view_context.h"
#include "engine/state/container.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "bench/stall_watch.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Fractional milliseconds on the steady clock, so a change of the system time during a run cannot
// distort a figure. Callers divide by 1000 where the benchmark library wants seconds.
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

using quillory::bench::StallWatch;

// A noisy JPEG of about 8 MB: noise keeps it from compressing.
const std::string& photo8MB() {
    // Encoded once, on the first call, then shared. The fixture makes that call while writing its
    // files, so the encoding falls outside the timed part.
    static const std::string bytes = [] {
        const int w = 3200, h = 2400;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
        // Rows may be padded beyond w * 3 = 9600 bytes, so each row has to be addressed through
        // the stride.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        guint32 seed = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) {
                // A linear congruential generator with a fixed seed: unsigned overflow wraps by
                // design, and each run gets the same pixels. The top byte is used because the low
                // bits of such a generator repeat after short cycles.
                seed = seed * 1664525u + 1013904223u;
                pixels[y * stride + x] = static_cast<guchar>(seed >> 24);
            }
        gchar* buffer = nullptr;
        gsize length = 0;
        // The options are key and value pairs closed by the last nullptr. The JPEG can contain
        // zero bytes, so the string below is built from the length, not up to a terminator.
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", nullptr, "quality", "95", nullptr);
        std::string out(buffer, length);
        g_free(buffer);
        g_object_unref(pixbuf);
        return out;
    }();
    return bytes;
}

// State shared by the drop and picker benchmarks: the backend, the signed-in session and the photo
// files. The backend is declared before the session that is built on it, so it is also destroyed
// after it.
struct Fixture {
    testing_support::FakeBackend backend;
    std::unique_ptr<testing_support::DemoSession> session;
    std::string dir;
    std::vector<std::string> paths;
    Fixture() {
        // Uploads are held: the figure is the reading and previewing, not the network.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::never());
        Json list = Json::array();
        for (int i = 0; i < 500; ++i)
            list.push_back(Json::object({{"id", "as-" + std::to_string(i)}, {"name", "Assessment " + std::to_string(i)}}));
        // The handler captures its own copy of the list, because it outlives this constructor.
        // Paging by offset and first: offset 400 with first 200 yields the last 100 entries, and
        // an offset of 500 or more yields an empty page.
        backend.on("POST", "/go-api/assessments", [list](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            const auto offset = static_cast<std::size_t>(body.value("offset", 0));
            const auto first = static_cast<std::size_t>(body.value("first", 200));
            Json page = Json::array();
            for (std::size_t i = offset; i < list.size() && i < offset + first; ++i) page.push_back(list[i]);
            return Reply::json(200, page);
        });
        session = std::make_unique<testing_support::DemoSession>(backend);
        // GLib replaces the X characters to make a unique directory and returns an allocated
        // string, which is copied before it is freed.
        gchar* made = g_dir_make_tmp("image-drop-bench-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        for (int i = 0; i < 20; ++i) {
            paths.push_back(dir + "/photo-" + std::to_string(i) + ".jpg");
            // The temporary stream closes at the end of the statement, so each file is fully
            // written before anything reads it.
            std::ofstream(paths.back(), std::ios::binary) << photo8MB();
        }
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    static Fixture& shared() {
        // Built on first use, which comes after main has initialised GTK. It is held by pointer
        // and not deleted, so no session teardown runs during static destruction.
        static Fixture* fixture = new Fixture();
        return *fixture;
    }
};

// Twenty dropped 8 MB photos, from the drop until every pending tile shows its preview.
void BM_DropTwentyPhotos(benchmark::State& state) {
    Fixture& fixture = Fixture::shared();
    state.counters["photo_mb"] = photo8MB().size() / 1048576.0;
    double longestStall = 0;
    int n = 0;
    for (auto _ : state) {
        // A new id per round (drop-0, drop-1, ...) keeps a round from meeting the provider state
        // of the one before.
        const std::string id = "drop-" + std::to_string(n++);
        auto keep = fixture.session->container().listen(quillory::assessmentDetailProvider(id), [](const auto&) {});
        auto assessment = std::make_shared<vondi::Assessment>(id);
        assessment->category = "DAMAGE";
        Gtk::OffscreenWindow window;
        window.set_default_size(900, 1200);
        quillory::GroupedImagePanelInputs inputs;
        inputs.assessment = assessment;
        auto* panel = Gtk::manage(new quillory::GroupedImagePanel(fixture.session->ref(), std::move(inputs)));
        window.add(*panel);
        window.show_all();
        // The empty panel settles before the clock starts, so building and laying it out is not
        // counted.
        testing_support::pumpUntilIdle();
        std::vector<quillory::DroppedImageItem> items;
        for (const auto& path : fixture.paths) items.push_back({path});
        const auto start = Clock::now();
        StallWatch watch;
        auto done = quillory::processDroppedImageFiles(assessment, quillory::viewContextOf(*panel), fixture.session->ref(),
                                                       std::move(items), quillory::droppedImageToastsOn(*panel));
        auto previewsShown = [&] {
            int shown = 0;
            // A std::function because the lambda calls itself. It visits the whole widget tree and
            // counts only images whose picture is already shown.
            std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
                if (auto* image = dynamic_cast<vondi::CachedS3Image*>(&widget); image && image->pictureShown()) ++shown;
                if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) container->forall(walk);
            };
            walk(window);
            return shown >= 20;
        };
        testing_support::pumpUntil([&] { return done.isDone(); }, std::chrono::seconds(120));
        // Read between the two waits, so it covers stalls up to the end of the drop processing;
        // watch.longest read later also covers the previews.
        state.counters["stall_until_started_ms"] = watch.longest;
        testing_support::pumpUntil([&] { return previewsShown(); }, std::chrono::seconds(120));
        state.counters["pending_ms"] = msSince(start);
        state.SetIterationTime(msSince(start) / 1000.0);
        // The maximum over all rounds, whereas the counters assigned inside the loop keep the
        // value of the last round.
        longestStall = std::max(longestStall, watch.longest);
        // The waits above have a time limit, so the condition is tested again: a round that ran
        // out of time is reported as an error, not as a slow result.
        if (!previewsShown()) state.SkipWithError("the previews did not all show");
        keep.close();
        // Ends the requests held by Reply::never() so that they do not stay pending into the next
        // round.
        fixture.backend.releasePending(Reply::drop());
    }
    state.counters["longest_loop_stall_ms"] = longestStall;
}
BENCHMARK(BM_DropTwentyPhotos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The picker over 500 other assessments, from opening to its first painted
// list: with the list fetched from the loopback backend, and with it already held.
void pickerFirstPaint(benchmark::State& state, bool fetch) {
    Fixture& fixture = Fixture::shared();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 700);
    auto held = fixture.session->container().listen(quillory::allAssessmentsProvider, [](const auto&) {});
    // The list is loaded before any timing. Without fetch, the open listener then keeps it held
    // through every round.
    testing_support::pumpUntil([&] { return fixture.session->container().read(quillory::allAssessmentsProvider).hasValue(); });
    for (auto _ : state) {
        if (fetch) {
            // Nothing held: the dialog waits for the three pages of the list.
            held.close();
            testing_support::pumpUntilIdle();
        }
        // Made anew in each round and destroyed with its managed dialog at the end of the loop
        // body, after the times are taken.
        Gtk::OffscreenWindow window;
        const auto start = Clock::now();
        auto* dialog = Gtk::manage(new quillory::AssessmentImagePickerDialog(fixture.session->ref(), "as-0", {}));
        window.add(*dialog);
        window.show_all();
        // The first rows are built at once, the rest on idle turns after the first frame.
        testing_support::pumpUntil([&] { return testing_support::findByName(window, "image_picker_row_as-1") != nullptr; },
                                   std::chrono::seconds(30));
        // Laid out and drawn now: pumping until idle would build every row first.
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        cairo_t* cr = cairo_create(surface);
        // Paints straight into the surface and returns when done, so the time read next includes
        // the drawing without waiting for a frame clock.
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
        cairo_destroy(cr);
        state.counters["first_paint_ms"] = msSince(start);
        state.SetIterationTime(msSince(start) / 1000.0);
        // Uses the same start, so all_rows_ms includes the first paint. Row 499 is the last of the
        // list, while the iteration time set above stays that of the first paint.
        testing_support::pumpUntil([&] { return testing_support::findByName(window, "image_picker_row_as-499") != nullptr; },
                                   std::chrono::seconds(30));
        state.counters["all_rows_ms"] = msSince(start);
        if (!testing_support::findByName(window, "image_picker_row_as-499")) state.SkipWithError("the list did not show");
    }
    // With fetch, the loop has already closed it.
    if (!fetch) held.close();
    cairo_surface_destroy(surface);
}
void BM_PickerFirstPaint(benchmark::State& state) { pickerFirstPaint(state, false); }
void BM_PickerFirstPaintWithFetch(benchmark::State& state) { pickerFirstPaint(state, true); }
BENCHMARK(BM_PickerFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PickerFirstPaintWithFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // GTK comes first: it takes its own options out of argv before the benchmark library parses
    // the rest, and the fixture's widgets need it running.
    gtk_init(&argc, &argv);
    // No Gtk::Main object is created here, so the gtkmm wrapper types have to be registered by
    // hand before a C++ widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

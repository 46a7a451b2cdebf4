// The file viewers against the practical limit, each figure beside the bare
// libraries doing the same work in the same run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/file_viewers_bench
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"
#include "app/screens/records/audio_player_bar.h"
#include "engine/ui/image_loader.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "bench/stall_watch.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtkmm.h>
#include <libsoup/soup.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using namespace quillory;

// Shared by the viewers' window, the paint surface and the bare decode's target size, so the
// compared figures work towards the same picture area.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The first call draws and encodes a 24-megapixel picture, about 72 MB of raw pixels; later calls
// return the same bytes. The pattern changes from pixel to pixel, which gives the JPEG decoder
// real detail to work through, unlike a flat colour.
const std::string& bigJpeg() {
    static const std::string bytes = [] {
        const int w = 6000, h = 4000;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
        // Rows may be padded, so a pixel is found through the stride and not through width times
        // 3.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                guchar* p = pixels + y * stride + x * 3;
                p[0] = static_cast<guchar>((x * 7 + y) & 0xff);
                p[1] = static_cast<guchar>((y * 5) & 0xff);
                p[2] = static_cast<guchar>(((x ^ y) * 3) & 0xff);
            }
        }
        gchar* buffer = nullptr;
        gsize length = 0;
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", nullptr, "quality", "85", nullptr);
        // Copied by length because JPEG data contains zero bytes, which would end a C string
        // early. The pixbuf library allocated the buffer, so g_free releases it.
        std::string out(buffer, length);
        g_free(buffer);
        g_object_unref(pixbuf);
        return out;
    }();
    return bytes;
}

// A tiny picture for the warm-up, which runs the same viewer code without the cost of the large
// decode.
const std::string& smallJpeg() {
    static const std::string bytes = testing_support::solidPicture(64, 48, "jpeg");
    return bytes;
}

// The storage fake signing addresses for the bench's objects.
struct Store {
    FakeBackend backend;
    // Numbers the signed addresses. It only grows, so two signings of one key never give the same
    // URL.
    int signings = 0;
    Store() {
        testing_support::useLoopbackRest(backend);
        // The key "photo" at the third signing becomes "/blob/photo?n=3" under the backend's base
        // URL. The handler changes signings through this, so the store must not move or go away
        // while the backend runs.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = vondi::Json::parse(request.body).value("key", "");
            // A fresh address each time, so no picture comes from an earlier open's cache.
            return Reply::json(200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key + "?n=" + std::to_string(++signings)},
                                                {"expiresIn", 3600}});
        });
        // Only the key "small" gets the small picture; any other key gets the large one. The
        // benchmarks can therefore use "photo" without registering it.
        backend.on("GET", "/blob/*", [](const LoggedRequest& request) {
            if (request.path == "/blob/small") return Reply::text(200, smallJpeg(), "image/jpeg");
            return Reply::text(200, bigJpeg(), "image/jpeg");
        });
    }
    // Never deleted, so the backend keeps running from the first benchmark that asks for it until
    // the process ends.
    static Store& shared() {
        static Store* store = new Store();
        return *store;
    }
};

using quillory::bench::StallWatch;

// Runs queued work, settles the layout and paints into an image surface. The caller's time thus
// covers handling a change as well as drawing it.
void drawFrame(Gtk::Widget& widget, cairo_surface_t* surface) {
    // The layout a frame runs before it draws.
    testing_support::pumpUntilIdle();
    if (GTK_IS_CONTAINER(widget.gobj())) gtk_container_check_resize(GTK_CONTAINER(widget.gobj()));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget.gobj(), cr);
    cairo_destroy(cr);
    // Makes cairo complete any deferred drawing before the caller reads the clock.
    cairo_surface_flush(surface);
}

// Opening the photo view-only from the storage fake to its first painted frame.
void BM_ImageFirstPaint(benchmark::State& state) {
    Store& store = Store::shared();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    // The worst stall over all iterations, while the counters set inside the loop are overwritten
    // and keep only the last iteration's value.
    double longestStall = 0;
    int n = 0;
    {
        // Fonts, icons, styles and the code's first calls happen once per process, not per photo.
        Gtk::OffscreenWindow warm;
        auto small = std::make_shared<vondi::AssessmentFile>("warm", "small.jpg", vondi::S3Object("warm", "b", "small"));
        auto* viewer = Gtk::manage(new ImageFileViewer(engine::Ref(), {.item = FileViewerItem::fromAssessmentFile(small)}));
        warm.add(*viewer);
        warm.show_all();
        // An error ends the wait as well, so a failed load can't hold the warm-up until the time
        // limit.
        testing_support::pumpUntil([&] { return viewer->pictureShown() || viewer->error().has_value(); });
        drawFrame(warm, surface);
    }
    for (auto _ : state) {
        // Together with the new ids below, this makes each open ask for a signed address again, so
        // signing stays part of the measured time.
        vondi::signedUrlCache().clear();
        Gtk::OffscreenWindow window;
        window.set_default_size(kWidth, kHeight);
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(n), "photo.jpg",
                                                            vondi::S3Object("s" + std::to_string(n), "b", "photo"));
        ++n;
        const auto start = Clock::now();
        // Made before the viewer, so a block of the main loop during construction is seen too.
        StallWatch watch;
        auto* viewer = Gtk::manage(new ImageFileViewer(
            engine::Ref(), {.item = FileViewerItem::fromAssessmentFile(file)}));
        window.add(*viewer);
        window.show_all();
        // The wait is split to show where the time goes: first until the picture's size is known,
        // then until its surface is ready. Both counters run from the same start, so surface_ms
        // includes probe_ms.
        testing_support::pumpUntil([&] { return viewer->imageSize().has_value() || viewer->error().has_value(); }, std::chrono::seconds(60));
        state.counters["probe_ms"] = msSince(start);
        testing_support::pumpUntil([&] { return viewer->pictureShown() || viewer->error().has_value(); }, std::chrono::seconds(60));
        state.counters["surface_ms"] = msSince(start);
        drawFrame(window, surface);
        state.counters["last_first_paint_ms"] = msSince(start);
        // Read after the paint, so the reported time spans construction, signing, fetch, decode
        // and first frame.
        state.SetIterationTime(msSince(start) / 1000.0);
        longestStall = std::max(longestStall, watch.longest);
        state.counters["last_open_loop_stall_ms"] = watch.longest;
        // A load error also ends the waits above. Without this check a quick failure would be
        // reported as a quick open.
        if (viewer->error()) state.SkipWithError("the photo failed to load");
    }
    state.counters["longest_loop_stall_ms"] = longestStall;
    cairo_surface_destroy(surface);
    (void)store;
}
BENCHMARK(BM_ImageFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same bytes fetched with bare libsoup and decoded with bare gdk-pixbuf at the shown size.
void BM_BareFetchAndDecodeAtShownSize(benchmark::State& state) {
    Store& store = Store::shared();
    // Goes straight to the blob route, so this yardstick has no signing step. A plain soup session
    // has no cache feature added, and the unchanging address is fetched again each round.
    const std::string url = store.backend.baseUrl() + "/blob/photo";
    SoupSession* session = soup_session_new();
    for (auto _ : state) {
        const auto start = Clock::now();
        SoupMessage* message = soup_message_new("GET", url.c_str());
        GBytes* body = nullptr;
        bool done = false;
        // The reply arrives through the main loop that pumpUntil turns. The callback writes into
        // body and done on this stack frame, so the wait has to finish before either goes out of
        // scope.
        soup_session_send_and_read_async(
            session, message, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<std::pair<GBytes**, bool*>*>(data);
                *out->first = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                *out->second = true;
            },
            new std::pair<GBytes**, bool*>(&body, &done));
        testing_support::pumpUntil([&] { return done; }, std::chrono::seconds(60));
        gsize size = 0;
        const auto* data = static_cast<const guchar*>(g_bytes_get_data(body, &size));
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
        // The signal comes once the header is read and before pixels are decoded, which lets the
        // JPEG loader decode at reduced size instead of scaling afterwards. The unary plus turns
        // the lambda into the plain function pointer that G_CALLBACK needs.
        g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer) {
                             // The smaller ratio wins so the picture fits both ways. For 6000 by
                             // 4000 the ratios are 1280/6000 = 0.213 and 742/4000 = 0.1855, giving
                             // about 1113 by 742.
                             const double s = std::min(static_cast<double>(kWidth) / w, (kHeight - 58.0) / h);
                             gdk_pixbuf_loader_set_size(l, static_cast<int>(w * s), static_cast<int>(h * s));
                         }),
                         nullptr);
        gdk_pixbuf_loader_write(loader, data, size, nullptr);
        // Closing completes the decode, so the pixbuf is read only after it. The loader owns that
        // pixbuf, and data points into body, which is why both are released afterwards.
        gdk_pixbuf_loader_close(loader, nullptr);
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
        g_bytes_unref(body);
        g_object_unref(message);
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    g_object_unref(session);
}
BENCHMARK(BM_BareFetchAndDecodeAtShownSize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The network image loader alone on the same address: fetch and bounded decode on the worker.
void BM_LoaderFetchAndDecode(benchmark::State& state) {
    Store& store = Store::shared();
    int n = 0;
    for (auto _ : state) {
        // A new loader each round holds nothing from the round before, and the counter in the
        // address keeps the URLs different as well.
        engine::ui::ImageLoader loader({.maxDecodedSide = static_cast<int>(state.range(0))});
        const auto start = Clock::now();
        auto loading = loader.load(store.backend.baseUrl() + "/blob/photo?m=" + std::to_string(++n));
        testing_support::pumpUntil([&] { return loading.isDone(); }, std::chrono::seconds(60));
        state.SetIterationTime(msSince(start) / 1000.0);
    }
}
// The photo's longer side is 6000, so both limits force a reduction; the two results show how the
// decode cost changes with the bound.
BENCHMARK(BM_LoaderFetchAndDecode)->Arg(3072)->Arg(1280)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame after a zoom button, and one after a pan, on the loaded photo.
void BM_ImageZoomAndPanFrames(benchmark::State& state) {
    // Called for its effect alone: when this benchmark is run by itself, this is what starts the
    // backend and points REST calls at it.
    Store::shared();
    Gtk::OffscreenWindow window;
    window.set_default_size(kWidth, kHeight);
    auto file = std::make_shared<vondi::AssessmentFile>("fz", "photo.jpg", vondi::S3Object("sz", "b", "photo"));
    auto* viewer = Gtk::manage(new ImageFileViewer(engine::Ref(), {.item = FileViewerItem::fromAssessmentFile(file),
                                                                  .onMeasure = [] {}}));
    window.add(*viewer);
    window.show_all();
    // Loading finishes before the loop, so the iterations time only the reaction to a zoom and its
    // repaint.
    testing_support::pumpUntil([&] { return viewer->pictureShown() || viewer->error().has_value(); }, std::chrono::seconds(60));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    double longest = 0;
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Even steps zoom in and odd ones zoom out. The 40 iterations are 20 of each, so the zoom
        // doesn't climb step by step to a limit where a press would change nothing.
        if (step++ % 2 == 0) viewer->zoomIn(); else viewer->zoomOut();
        drawFrame(window, surface);
        const double ms = msSince(start);
        // Kept beside the mean because a single slow frame is visible to a user yet vanishes in an
        // average.
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_frame_ms"] = longest;
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_ImageZoomAndPanFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Set once the file is written. Without it the cleanup, which gets the path from tenMegabyteWav,
// would create the sample just to delete it in runs that skip audio.
bool audioSampleMade = false;

// A 10 MB WAV on disk, removed when the run ends.
const std::string& tenMegabyteWav() {
    static const std::string path = [] {
        gchar* dir = g_dir_make_tmp("viewers-bench-XXXXXX", nullptr);
        std::string file = std::string(dir) + "/ten.wav";
        g_free(dir);
        // 16-bit mono at 44.1 kHz: 10 MB.
        std::ofstream(file, std::ios::binary) << testing_support::wavTone(113'379, 44100, 220);
        audioSampleMade = true;
        return file;
    }();
    return path;
}

// Deletes the file before its directory, since g_rmdir removes only an empty one. It has to run
// after the last audio benchmark because the path is kept and the file isn't written a second
// time.
void removeAudioSample() {
    if (!audioSampleMade) return;
    const std::string& file = tenMegabyteWav();
    gchar* dir = g_path_get_dirname(file.c_str());
    g_remove(file.c_str());
    g_rmdir(dir);
    g_free(dir);
}

void BM_AudioOpenToPlaying(benchmark::State& state) {
    // Done before any bar is made. The null output needs no sound device, so the benchmark also
    // runs on a headless machine, and it matches the "ao" option of the bare run.
    AudioPlayerBar::configure({.audioOutput = "null"});
    const std::string& file = tenMegabyteWav();
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        const auto start = Clock::now();
        auto* bar = Gtk::manage(new AudioPlayerBar(file));
        window.add(*bar);
        window.show_all();
        // Play as soon as it opens, as a press during loading would.
        bar->play();
        // Playing alone could be true before any sound is processed, so the position must have
        // moved as well. An error ends the wait and is reported below.
        testing_support::pumpUntil([&] { return (bar->playing() && bar->positionMs() > 0) || bar->error().has_value(); },
                                   std::chrono::seconds(30));
        state.SetIterationTime(msSince(start) / 1000.0);
        if (bar->error()) state.SkipWithError(bar->error()->c_str());
    }
}
BENCHMARK(BM_AudioOpenToPlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Bare libmpv with the same options: open, load, play, until the first playback event.
void BM_BareLibmpvOpenToPlaying(benchmark::State& state) {
    const std::string& file = tenMegabyteWav();
    for (auto _ : state) {
        const auto start = Clock::now();
        mpv_handle* mpv = mpv_create();
        // Set before mpv_initialize, because options such as config take effect during
        // initialization. Turning off user config and scripts keeps the machine's own mpv setup
        // out of the figure.
        for (auto [name, value] : {std::pair{"config", "no"}, {"load-scripts", "no"}, {"video", "no"}, {"ao", "null"},
                                   {"keep-open", "yes"}, {"idle", "yes"}}) {
            mpv_set_option_string(mpv, name, value);
        }
        mpv_initialize(mpv);
        const char* load[] = {"loadfile", file.c_str(), nullptr};
        // The command returns before the file is open, so the event loop below is what finds the
        // moment playback starts.
        mpv_command(mpv, load);
        for (;;) {
            // Waits up to 10 seconds and then returns an empty event, after which the loop just
            // waits again. End of file and shutdown also break out, so a file that can't be played
            // doesn't leave it waiting for a restart event.
            mpv_event* event = mpv_wait_event(mpv, 10);
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART || event->event_id == MPV_EVENT_END_FILE ||
                event->event_id == MPV_EVENT_SHUTDOWN) {
                break;
            }
        }
        // Recorded before the handle is destroyed, so teardown stays out of the reported time.
        state.SetIterationTime(msSince(start) / 1000.0);
        mpv_terminate_destroy(mpv);
    }
}
BENCHMARK(BM_BareLibmpvOpenToPlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the last benchmark, when no player needs the sample any more.
    removeAudioSample();
    return 0;
}

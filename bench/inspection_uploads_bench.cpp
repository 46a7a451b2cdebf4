// The waiting-uploads sheet over a queue of 500 captures, 300 of them photos
// of 12 MP. Goals: opening the sheet until its rows are painted, on the UI
// thread, under 100 ms and within 2x of listing the same queue (the store's
// listing and its rows, measured in the same run); while the visible photos'
// thumbnails arrive, no main-loop stall over 16 ms; a discard to its painted
// frame under 8 ms. Opening's figure is the UI thread's CPU time until the
// first frame that paints the rows ("wall_ms" the whole span); a listing in
// the same iterations would race the thumbnails' decoding on the workers, so
// the listing stays a bench of its own.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/inspection_uploads_bench --benchmark_repetitions=5

#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
#include "app/screens/inspections/uploads/inspection_uploads_sheet.h"
#include "app/screens/inspections/uploads/upload_photo_preview.h"
#include "app/services/inspection/pending_capture_store.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vondi::Json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
const quillory::InspectionTarget kTarget{.record = "sv-bench"};

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

class IdleVoice : public quillory::VoiceRecordingNotifier {
protected:
    quillory::VoiceRecordingState build() override { return {}; }
};

// The queue's own listing: the store's captures as rows, oldest first.
engine::Future<std::vector<quillory::QueuedUpload>> listQueue(std::shared_ptr<quillory::PendingCaptureStore> store,
                                                              fs::path folder) {
    auto captures = co_await store->list();
    std::vector<quillory::QueuedUpload> rows;
    rows.reserve(captures.size());
    for (const auto& capture : captures) {
        rows.push_back(quillory::queuedUploadOf(capture, capture.fileName ? (folder / *capture.fileName).string() : ""));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.createdAtEpoch < b.createdAtEpoch; });
    co_return rows;
}

template <typename T>
T wait(const engine::Future<T>& future) {
    while (!future.isDone()) Gtk::Main::iteration(true);
    return future.value();
}

struct Host {
    testing_support::FakeBackend backend;
    testing_support::FakeSiteVisits visits{backend, "sv-bench"};
    fs::path data;
    fs::path queue;
    std::shared_ptr<quillory::PendingCaptureStore> store;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    bool load() {
        data = fs::temp_directory_path() / ("uploads-bench-" + std::to_string(::getpid()));
        queue = data / "pending_captures";
        fs::create_directories(queue);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        store = std::make_shared<quillory::PendingCaptureStore>(queue);
        // One 12 MP photo, queued 300 times (each a copy of its own), and 200 typed notes.
        const fs::path photo = data / "photo.jpg";
        GdkPixbuf* big = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
        gdk_pixbuf_fill(big, 0x4a7fb5ff);
        gdk_pixbuf_save(big, photo.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
        g_object_unref(big);
        for (int i = 0; i < 500; ++i) {
            const std::string id = "cap-" + std::to_string(i);
            Json entry = Json::object({{"captureKey", id}, {"sectionId", "sec-1"}, {"label", "Capture " + std::to_string(i)}});
            if (i % 5 < 3) {
                entry["kind"] = "PHOTO";
                wait(store->enqueuePhoto(std::nullopt, id, entry, "sv-bench", photo, id + ".jpg", std::nullopt));
            } else {
                entry["kind"] = "NOTE";
                wait(store->enqueueNote(id, entry, "sv-bench", std::nullopt));
            }
        }
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        auto listed = store;
        auto folder = queue;
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          quillory::voiceRecordingProvider.overrideWith([] { return std::make_shared<IdleVoice>(); }),
                          quillory::inspectionQueuedUploadsProvider.overrideWith(
                              [listed, folder](engine::Ref&, const std::string&) { return listQueue(listed, folder); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keep.push_back(container->listen(quillory::inspectionProvider(kTarget), [](const auto&) {}));
        return testing_support::pumpUntil(
            [&] { return container->read(quillory::inspectionProvider(kTarget)).record.has_value(); },
            std::chrono::seconds(60));
    }
    ~Host() {
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        drain();
        std::error_code ignored;
        fs::remove_all(data, ignored);
    }
};

struct Window {
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = Gtk::manage(new engine::ui::OverlayLayer());
    Gtk::Box* opener = Gtk::make_managed<Gtk::Box>();
    // page: the sheet opens from a page of sections (titles, wrapped notes and buttons), as over the
    // site-visit screen; else from an empty box.
    explicit Window(bool page = false) {
        window.set_default_size(1280, 1000);
        if (page) {
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            column->pack_start(*opener, false, false);
            for (int i = 0; i < 40; ++i) {
                auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
                section->pack_start(*Gtk::make_managed<Gtk::Label>("Section " + std::to_string(i + 1)), false, false);
                auto* note = Gtk::make_managed<Gtk::Label>(
                    "Moss on the north slope, two slipped tiles by the valley and a stained ceiling below them.");
                note->set_line_wrap(true);
                section->pack_start(*note, false, false);
                auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                for (const char* action : {"Add photo", "Add note", "Rename"})
                    actions->pack_start(*Gtk::make_managed<Gtk::Button>(action), false, false);
                section->pack_start(*actions, false, false);
                column->pack_start(*section, false, false);
            }
            scroller->add(*column);
            layer->setContent(*scroller);
        } else {
            layer->setContent(*opener);
        }
        window.add(*layer);
        window.show_all();
        drain();
    }
};

// The sheet among the layer's entries: the content below (a page of sections) is not walked.
quillory::InspectionUploadsSheet* sheetIn(Window& w) {
    for (Gtk::Widget* child : w.layer->get_children()) {
        if (child == w.layer->get_child()) continue;
        if (auto* sheet = dynamic_cast<quillory::InspectionUploadsSheet*>(
                testing_support::findByName(*child, "inspection-uploads-sheet")))
            return sheet;
    }
    return nullptr;
}

// Opens the sheet and waits until a frame has painted its rows: that frame's end, not a later
// one's (the rows are laid out and painted in the frame that builds them).
quillory::InspectionUploadsSheet* openSheet(Host& host, Window& w) {
    struct Watch {
        quillory::InspectionUploadsSheet* sheet = nullptr;
        quillory::InspectionUploadsSheet* shown = nullptr;
    } watch;
    auto onPainted = +[](GdkFrameClock*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        auto* sheet = watch->sheet;
        if (!watch->shown && sheet && !sheet->rows().empty() && sheet->list().builtCount() >= 2) watch->shown = sheet;
    };
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(w.window.gobj()));
    const gulong painted = g_signal_connect(frames, "after-paint", G_CALLBACK(onPainted), &watch);
    quillory::openInspectionUploadsSheet(*w.opener, host.root->ref(), kTarget, "sv-bench");
    // Found once, as it opens: looking it up at every frame measured the walk, not the sheet.
    watch.sheet = sheetIn(w);
    while (!watch.shown) Gtk::Main::iteration(true);
    g_signal_handler_disconnect(frames, painted);
    return watch.shown;
}

void closeSheets(Window& w) {
    testing_support::tap(*testing_support::findByName(w.window, "inspection-uploads-bottom-sheet-entry-scrim"));
    drain();
}

// The main thread's CPU time: the UI thread's own work, not its waits for workers or the frame clock.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_Listing(benchmark::State& state) {
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    for (auto _ : state) {
        const auto start = Clock::now();
        auto rows = wait(listQueue(host.store, host.queue));
        benchmark::DoNotOptimize(rows);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// state.range(0): 1 opens over a page of sections, 0 from an empty box.
void BM_OpenSheet(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    quillory::bench::goalWithin(state, "BM_Listing", 2.0);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w(state.range(0) == 1);
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double startCpu = threadCpuSeconds();
        auto* sheet = openSheet(host, w);
        // The figure is the UI thread's own time; the wall span also holds the workers' listing
        // and the waits for the frame clock's ticks.
        state.SetIterationTime(threadCpuSeconds() - startCpu);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["rows"] = double(sheet->rows().size());
        state.PauseTiming();
        closeSheets(w);
        // The next open lists afresh, as a new sheet does once the last one let the list go.
        host.container->invalidate(quillory::inspectionQueuedUploadsProvider("sv-bench"));
        drain();
        state.ResumeTiming();
    }
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
}

// The longest the main loop went without turning while the visible thumbnails arrived.
void BM_Thumbnails(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "stall_ms", 16);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w;
    double worst = 0;
    for (auto _ : state) {
        auto* sheet = openSheet(host, w);
        const auto start = Clock::now();
        auto last = Clock::now();
        double stall = 0;
        auto previews = [&] {
            std::vector<quillory::UploadPhotoPreview*> out;
            for (Gtk::Widget* widget : testing_support::findAllByName(*sheet, "upload-photo-preview")) {
                if (auto* preview = dynamic_cast<quillory::UploadPhotoPreview*>(widget)) out.push_back(preview);
            }
            return out;
        };
        auto settled = [&] {
            auto shown = previews();
            return !shown.empty() && std::all_of(shown.begin(), shown.end(), [](auto* p) { return p->settled(); });
        };
        while (!settled()) {
            Gtk::Main::iteration(false);
            const auto now = Clock::now();
            stall = std::max(stall, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            if (!Gtk::Main::events_pending()) g_usleep(200);
            if (now - start > std::chrono::seconds(20)) break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        worst = std::max(worst, stall);
        state.counters["thumbnails"] = double(previews().size());
        const auto shown = previews();
        state.counters["decoded"] = double(std::count_if(shown.begin(), shown.end(), [](auto* p) { return p->showsPhoto(); }));
        state.PauseTiming();
        closeSheets(w);
        host.container->invalidate(quillory::inspectionQueuedUploadsProvider("sv-bench"));
        drain();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = worst;
}

void BM_Discard(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Host host;
    if (!host.load()) return state.SkipWithError("the site visit did not load");
    Window w;
    auto* sheet = openSheet(host, w);
    std::size_t next = 0;
    for (auto _ : state) {
        const quillory::QueuedUpload row = sheet->rows()[next++ % sheet->rows().size()];
        state.SetIterationTime(quillory::bench::workSeconds(*sheet, [&] { sheet->discard(row); }));
        // Undone at once: the queue keeps its 500.
        state.PauseTiming();
        wait(host.container->read(quillory::inspectionProvider(kTarget).notifier())->runUndo());
        drain();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Listing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenSheet)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Thumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Discard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

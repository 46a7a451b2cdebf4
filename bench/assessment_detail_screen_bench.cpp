// The damage-and-maintenance page over a loopback assessment of 20 photos and
// 2,000 line items. Goals on one core: from the detail state holding its data
// to the working page's first frame under 100 ms; a tab switch under 16 ms; a
// resize across 768 px (the other width's layout shown; the page builds it on an idle turn after
// its first frame, which the set-up's drain lets run) under 16 ms: afterAPause:1 resizes once the
// frame clock is still, afterAPause:0 back to back.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/assessment_detail_screen_bench
//
// The photos load and are drawn as on a user's page: each one's signed address from the loopback
// broker, then its bytes (a 1024x768 JPEG); the tab switch and the resize start once they are shown.
//
// The page has the app's look, as a user with the default preferences sees it: the app's theme
// and icon fonts. QUILLORY_BENCH_GTK_LOOK=1 leaves it in GTK's own look, as earlier runs measured.

#include "app/core/app_ui_preferences.h"
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/tab_controller.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "bench/own_directories.h"
#include "bench/default_app_theme.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif
#include <glib/gstdio.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using testing_support::Reply;
using vondi::Json;

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

class StillSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void iterateUntil(const std::function<bool()>& done) {
    while (!done()) Gtk::Main::iteration(true);
}

constexpr int kPhotos = 20;
const char* const kPhotoBucket = "bench-photos";

Json photos() {
    Json images = Json::array();
    for (int n = 0; n < kPhotos; ++n) {
        const std::string id = "p" + std::to_string(n);
        images.push_back(Json::object({{"id", id},
                                       {"name", "Photo " + std::to_string(n)},
                                       {"location", "Room " + std::to_string(n % 5)},
                                       {"image", Json::object({{"id", id + "-image"},
                                                               {"bucket", kPhotoBucket},
                                                               {"key", "photos/" + id + ".jpg"},
                                                               {"contentType", "image/jpeg"}})}}));
    }
    return Json::object({{"images", std::move(images)}, {"files", Json::array()}});
}

Json tree() {
    Json roots = Json::array();
    for (int n = 0; n < 2000; ++n) {
        roots.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                      {"name", "Item " + std::to_string(n) + " tiling and sealing"},
                                      {"orderKey", n},
                                      {"lineItemType", "MATERIAL"},
                                      {"quantity", 1 + n % 40},
                                      {"unitPrice", 12.5 + n % 17},
                                      {"unit", "m2"},
                                      {"assessmentImage", Json::object({{"id", "p" + std::to_string(n % 20)}})}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

// A camera-sized picture as JPEG bytes: a gradient in a colour of its own, so each photo differs.
std::string photoJpeg(int n) {
    constexpr int width = 1024, height = 768;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            p[0] = static_cast<guchar>((x * 255 / width + n * 37) % 256);
            p[1] = static_cast<guchar>((y * 255 / height + n * 53) % 256);
            p[2] = static_cast<guchar>(((x ^ y) & 0x3f) + n * 9);
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    std::string bytes;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "85", nullptr)) {
        bytes.assign(buffer, size);
        g_free(buffer);
    }
    g_object_unref(pixbuf);
    return bytes;
}

// A container whose detail state for "a1" holds the seeded data.
struct Seeded {
    std::map<std::string, std::string> photoBytes;
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    engine::Subscription keepTree, keepDetail;

    Seeded() {
        backend.on("GET", "/go-api/assessments/:id",
                   Reply::json(200, Json::object({{"id", "a1"}, {"name", "Storm damage"}, {"category", "general"}})));
        backend.on("GET", "/go-api/assessments/:id/files", Reply::json(200, photos()));
        backend.on("GET", "/go-api/assessments/:id/damage-items",
                   Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
        // The photos load as a user's do: a signed address from the broker, then the bytes from it.
        for (int n = 0; n < kPhotos; ++n) photoBytes["photos/p" + std::to_string(n) + ".jpg"] = photoJpeg(n);
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const testing_support::LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json::object({{"url", backend.baseUrl() + "/blob/" + key + "?X-Amz-Signature=bench"},
                                                  {"expiresIn", 3600}}));
        });
        backend.on("GET", "/blob/*", [this](const testing_support::LoggedRequest& request) {
            auto it = photoBytes.find(request.path.substr(6));
            if (it == photoBytes.end()) return Reply::text(404, "missing");
            return Reply::text(200, it->second, "image/jpeg");
        });
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                quillory::uiPreferencesControllerProvider.overrideWith(
                    [] { return std::make_shared<LoadedPreferences>(); }),
                vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keepTree = container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {});
        keepDetail = container->listen(quillory::assessmentDetailControllerProvider("a1"), [](const auto&) {});
        auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
        testing_support::runUntilComplete(controller->loadAssessment(std::make_shared<vondi::Assessment>("a1")),
                                          std::chrono::seconds(60));
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
    }

    ~Seeded() {
        keepTree = {};
        keepDetail = {};
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
    }

    bool loaded() const { return container->read(quillory::assessmentDetailControllerProvider("a1")).images.size() == 20; }
};

bool appLook() { return !g_getenv("QUILLORY_BENCH_GTK_LOOK"); }

const vondi::AppThemeData& appTheme() { return quillory::bench::defaultAppTheme(); }

struct OnScreen {
    Gtk::Window window;
    quillory::AssessmentDetailScreen* page = nullptr;

    OnScreen(Seeded& seeded, int width) {
        window.set_default_size(width, 800);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        // As the app's root view provides it.
        if (appLook()) vondi::provideAppTheme(*layer, appTheme());
        page = Gtk::manage(new quillory::AssessmentDetailScreen(seeded.root->ref(), std::make_shared<vondi::Assessment>("a1"),
                                                                false, std::nullopt));
        layer->setContent(*page);
        window.add(*layer);
        window.show_all();
    }
    // The photos on the page drawn: waits until their count has stayed the same a while (those
    // out of sight may never load), at most a few seconds. Returns the count.
    int waitForPhotos() {
        int shown = -1;
        gint64 steadySince = g_get_monotonic_time();
        const gint64 giveUp = steadySince + 5 * G_USEC_PER_SEC;
        while (g_get_monotonic_time() < giveUp) {
            while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
            int now = 0;
            for (Gtk::Widget* widget : testing_support::widgetTree(window)) {
                auto* image = dynamic_cast<vondi::CachedS3Image*>(widget);
                if (image && image->pictureShown()) ++now;
            }
            if (now != shown) {
                shown = now;
                steadySince = g_get_monotonic_time();
            } else if (g_get_monotonic_time() - steadySince > 300000) {
                break;
            }
            g_usleep(2000);
        }
        return shown;
    }
    bool working(const char* stack = "assessment-tab-pages") {
        return testing_support::findByName(window, stack) != nullptr;
    }
    // The stack is on screen, not only kept. Asked in every layout pass of the timed frames: the
    // widget found is kept while it lives, is in this window and has the name, so the check costs
    // no walk over the whole page.
    bool shown(const char* stack) {
        auto& kept = found_[stack];
        if (!kept || gtk_widget_get_toplevel(kept) != GTK_WIDGET(window.gobj()) ||
            std::string_view(gtk_widget_get_name(kept)) != stack) {
            forget(kept);
            if (auto* widget = testing_support::findByName(window, stack)) {
                kept = widget->gobj();
                g_object_add_weak_pointer(G_OBJECT(kept), reinterpret_cast<gpointer*>(&kept));
            }
        }
        return kept && gtk_widget_get_mapped(kept);
    }
    ~OnScreen() {
        for (auto& [name, kept] : found_) forget(kept);
    }

private:
    static void forget(GtkWidget*& kept) {
        if (kept) g_object_remove_weak_pointer(G_OBJECT(kept), reinterpret_cast<gpointer*>(&kept));
        kept = nullptr;
    }
    std::map<std::string, GtkWidget*> found_;
};

void BM_FirstWorkingFrameWithTheDataHeld(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Seeded seeded;
    if (!seeded.loaded()) {
        state.SkipWithError("the seeded assessment did not load");
        return;
    }
    double paintedTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto screen = std::make_unique<OnScreen>(seeded, 1280);
        iterateUntil([&] { return screen->working(); });
        // The first frame painted with the working page, apart from the work the page starts after it
        // (its reload of the record), which the timed span takes in too.
        std::optional<double> painted;
        auto paint = engine::ui::afterNextPaint(GTK_WIDGET(screen->window.gobj()), [&] {
            painted = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        });
        drain();
        iterateUntil([&] { return painted.has_value(); });
        drain();
        state.PauseTiming();
        paintedTotal += *painted;
        ++runs;
        // How often the Details tab laid its list out on the way.
        if (auto* main = testing_support::findByType<quillory::MainContent>(screen->window)) {
            state.counters["mainContentBuilds"] = main->builds();
        }
        // What the first frame had to build and lay out.
        state.counters["widgets"] = static_cast<double>(testing_support::widgetTree(screen->window).size());
        state.counters["firstPaintMs"] = paintedTotal / runs;
        screen.reset();
        drain();
        state.ResumeTiming();
    }
}

void BM_TabSwitch(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Seeded seeded;
    OnScreen screen(seeded, 1280);
    iterateUntil([&] { return screen.working(); });
    drain();
    state.counters["photosShown"] = screen.waitForPhotos();
    int index = 0;
    for (auto _ : state) {
        // Under callgrind --collect-atstart=no, only the timed spans are counted.
        CALLGRIND_TOGGLE_COLLECT;
        index = (index + 1) % screen.page->tabController()->length();
        screen.page->tabController()->setIndex(index);
        drain();
        CALLGRIND_TOGGLE_COLLECT;
    }
}

void BM_ResizeAcrossTheMobileWidth(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Seeded seeded;
    OnScreen screen(seeded, 1280);
    iterateUntil([&] { return screen.working(); });
    drain();
    // The photos are drawn, as on a user's page once they have loaded.
    state.counters["photosShown"] = screen.waitForPhotos();
    // The probe finds both stacks before the timed spans: a walk over the page's widgets is the
    // probe's cost, not the resize's.
    (void)screen.shown("assessment-tab-pages");
    (void)screen.shown("assessment-mobile-tab-pages");
    // Up to the first frame painted with the new layout: one whose layout phase ended with it
    // shown. A wait armed once the layout is up would add a frame of its own (its tick asks for one).
    struct FrameWatch {
        OnScreen* screen = nullptr;
        bool narrow = false;
        bool shownAtLayout = false;
        bool painted = false;
        gint64 lastFrameTime = 0;
        int frames = 0;
    } watch{&screen};
    GdkFrameClock* frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(screen.window.gobj()));
    const gulong beforePaint = g_signal_connect(frameClock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto& w = *static_cast<FrameWatch*>(data);
        w.lastFrameTime = g_get_monotonic_time();
        ++w.frames;
    }), &watch);
    // The clock starts a frame at most once a refresh interval, and keeps on with frames while an
    // animation or a wait for a frame lasts. With afterAPause, each resize comes once the clock has
    // been still for an interval, as a user's resize after a pause does (the wait is not timed).
    // Back to back, each resize also waits out the interval of the frames before it: no resize
    // can come in under one interval there.
    const bool afterAPause = state.range(0) != 0;
    double stillWaitMs = 0;
    // Frames the clock ran after the timed span, until it was still: work the resize left behind.
    int framesAfter = 0;
    // Frames the clock ran in the timed span (framesTimed) and up to the one painted with the new
    // layout (framesToPaint): the difference is the frames the drain after it takes in.
    int framesTimed = 0, framesToPaint = 0;
    const auto waitForAStillClock = [&] {
        const gint64 start = g_get_monotonic_time();
        const int framesBefore = watch.frames;
        const gint64 giveUp = g_get_monotonic_time() + G_USEC_PER_SEC;
        drain();
        while (g_get_monotonic_time() - watch.lastFrameTime < 17000 && g_get_monotonic_time() < giveUp) {
            g_usleep(250);
            drain();
        }
        stillWaitMs += (g_get_monotonic_time() - start) / 1000.0;
        framesAfter += watch.frames - framesBefore;
    };
    const gulong layout = g_signal_connect_after(frameClock, "layout", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto& w = *static_cast<FrameWatch*>(data);
        w.shownAtLayout = w.screen->page->isMobile() == w.narrow &&
                          w.screen->shown(w.narrow ? "assessment-mobile-tab-pages" : "assessment-tab-pages");
    }), &watch);
    const gulong afterPaint = g_signal_connect(frameClock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto& w = *static_cast<FrameWatch*>(data);
        if (w.shownAtLayout) w.painted = true;
    }), &watch);
    // The X server draws what the frame sends it, on its own time: given its process id
    // (QUILLORY_BENCH_X_PID), the CPU time it spent in the timed spans is counted too.
    const char* serverPid = g_getenv("QUILLORY_BENCH_X_PID");
    // From a schedstat file: the time on a core and the time runnable but waiting for one, in ns.
    struct Sched {
        unsigned long long ran = 0, waited = 0;
    };
    const auto schedOf = [](const std::string& path) {
        Sched sched;
        if (FILE* stat = std::fopen(path.c_str(), "r")) {
            if (std::fscanf(stat, "%llu %llu", &sched.ran, &sched.waited) != 2) sched = {};
            std::fclose(stat);
        }
        return sched;
    };
    const std::string serverPath = serverPid ? std::string("/proc/") + serverPid + "/schedstat" : std::string();
    const auto serverNs = [&] { return serverPath.empty() ? Sched{} : schedOf(serverPath); };
    // The bench's other threads (the loopback backend's, GLib's workers) on a core, and the main
    // thread's wait for one: time in the wall span that neither the main thread nor the server spent.
    const auto ownNs = [&] {
        Sched main = schedOf("/proc/thread-self/schedstat"), all;
        if (GDir* tasks = g_dir_open("/proc/self/task", 0, nullptr)) {
            while (const char* task = g_dir_read_name(tasks)) {
                const Sched one = schedOf(std::string("/proc/self/task/") + task + "/schedstat");
                all.ran += one.ran;
            }
            g_dir_close(tasks);
        }
        return Sched{all.ran - main.ran, main.waited};
    };
    unsigned long long serverTimedNs = 0, serverWaitNs = 0, otherThreadsNs = 0, ownWaitNs = 0;
    for (auto _ : state) {
        if (afterAPause) {
            state.PauseTiming();
            waitForAStillClock();
            state.ResumeTiming();
        }
        // Under callgrind --collect-atstart=no, only the timed spans are counted.
        CALLGRIND_TOGGLE_COLLECT;
        const Sched serverAtStart = serverNs(), ownAtStart = ownNs();
        const int framesAtStart = watch.frames;
        watch.narrow = !watch.narrow;
        watch.shownAtLayout = watch.painted = false;
        screen.window.resize(watch.narrow ? 700 : 1280, 800);
        iterateUntil([&] { return watch.painted; });
        framesToPaint += watch.frames - framesAtStart;
        // What the page does right after (a frame that follows the first) is timed too.
        drain();
        const Sched serverAtEnd = serverNs(), ownAtEnd = ownNs();
        serverTimedNs += serverAtEnd.ran - serverAtStart.ran;
        serverWaitNs += serverAtEnd.waited - serverAtStart.waited;
        // A thread that ended within the span takes its time with it: such a span counts none.
        if (ownAtEnd.ran > ownAtStart.ran) otherThreadsNs += ownAtEnd.ran - ownAtStart.ran;
        ownWaitNs += ownAtEnd.waited - ownAtStart.waited;
        CALLGRIND_TOGGLE_COLLECT;
        framesTimed += watch.frames - framesAtStart;
    }
    if (afterAPause) {
        state.counters["stillWaitMs"] = stillWaitMs / static_cast<double>(state.iterations());
        state.counters["framesAfter"] = framesAfter / static_cast<double>(state.iterations());
    }
    const auto perResize = [&](unsigned long long ns) { return ns / 1e6 / static_cast<double>(state.iterations()); };
    if (serverPid) {
        state.counters["xServerMs"] = perResize(serverTimedNs);
        state.counters["xServerWaitMs"] = perResize(serverWaitNs);
    }
    state.counters["otherThreadsMs"] = perResize(otherThreadsNs);
    state.counters["ownWaitMs"] = perResize(ownWaitNs);
    state.counters["framesTimed"] = framesTimed / static_cast<double>(state.iterations());
    state.counters["framesToPaint"] = framesToPaint / static_cast<double>(state.iterations());
    // The drawn photos kept beside the window at their drawn size, at the end.
    std::size_t keptBytes = 0;
    for (Gtk::Widget* widget : testing_support::widgetTree(screen.window)) {
        if (auto* image = dynamic_cast<vondi::CachedS3Image*>(widget)) keptBytes += image->keptPictureBytes();
    }
    state.counters["keptPhotosKB"] = keptBytes / 1024.0;
    g_signal_handler_disconnect(frameClock, beforePaint);
    g_signal_handler_disconnect(frameClock, layout);
    g_signal_handler_disconnect(frameClock, afterPaint);
}

BENCHMARK(BM_FirstWorkingFrameWithTheDataHeld)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ResizeAcrossTheMobileWidth)->ArgName("afterAPause")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace


int main(int argc, char** argv) {
    // Before anything reads the directories (GLib caches them on first use).
    quillory::bench::OwnDirectories own("assessment-detail-bench");
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    if (appLook()) {
        vondi::installAppTheme(appTheme());
        vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

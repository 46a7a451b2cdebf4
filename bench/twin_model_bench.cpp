// The 3D model pane over loopback data already read, its page left out (a web
// view platform without WebKit): a pick, from the viewer's report to the
// painted frame with the element's card and the published highlight, over an
// estimate of 10,000 line items (goal: under 16 ms); a resize frame with card
// and side window open (goal: under 16 ms); and a reshape of one mark planned
// and saved on a measurement result of 500 marks over loopback (goal: under 50 ms).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" taskset -c 13,14 build-rel/bench/twin_model_bench

#include "app/screens/assessments/tender/widgets/twin_mark_reshape.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

// Times the model pane and the saving of a reshaped mark against canned replies from a loopback
// backend. Loaded sets up the config, preferences, container and estimate; Shown puts a pane on
// top of it in a real window. The pick and resize benchmarks drive that pane through the callback
// the viewer would call and through the window's size, while the reshape benchmark goes straight
// to the save function without a window. Each reports its own measured seconds, and pending events
// are drained outside that time where a window is involved. Ids made by the estimate, the page
// record and the picked element follow shared numbering, so changing one means checking the
// others.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

Json estimate() {
    Json roots = Json::array();
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        Json items = Json::array();
        // n runs on across the groups, so ids are unique over the whole estimate: group 3 starts
        // at li600, and the last item is li9999.
        for (int i = 0; i < 200; ++i, ++n) {
            items.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                          {"name", "Item " + std::to_string(n) + " framing and lining"},
                                          {"unit", n % 2 ? "m2" : "m"},
                                          {"quantity", 12.5},
                                          {"unitPrice", 31},
                                          {"lineItemType", "MATERIAL"}}));
        }
        roots.push_back(Json::object({{"id", "g" + std::to_string(g)}, {"name", "Group " + std::to_string(g)},
                                      {"lineItemType", "GROUP"}, {"childLineItems", std::move(items)}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

// The page record of a result of 500 rooms, each with its area figure.
Json pageOf500Marks() {
    Json marks = Json::array();
    for (int i = 0; i < 500; ++i) {
        // Places follow from the index alone, and the reshape benchmark repeats this formula for
        // mark 250. The top edge starts over after 300 marks, so mark 300 is back at 0.02.
        const double left = 0.01 + 0.0019 * i, top = 0.02 + 0.0015 * (i % 300);
        auto mark = std::make_shared<vondi::RectangleAnnotation>(
            "m" + std::to_string(i), vondi::AnnotationPaint{0xFFF44336u, 2.0f, vondi::PaintingStyle::stroke},
            vondi::MarkRect{left, top, left + 0.05, top + 0.04}, vondi::AnnotationType::rectangle);
        mark->label = "Room " + std::to_string(i);
        // Every fifth mark joins a group and 25 indexes share a number, which makes groups of
        // five: 250, 255, 260, 265 and 270 are all in flat-10.
        if (i % 5 == 0) mark->metadata = Json::object({{"group", "flat-" + std::to_string(i / 25)}});
        Json json = mark->toJson();
        // Added to the JSON after the mark is written out. The ids pair up with the marks, ms250
        // belonging to m250, as the picked element expects.
        json["measurements"] = Json::array({Json::object(
            {{"id", "ms" + std::to_string(i)}, {"label", *mark->label}, {"value", 4.2}, {"unit", "m2"}})});
        marks.push_back(std::move(json));
    }
    // The id equals the uid in the page lookup's reply, and r1 is the result that the PATCH route
    // answers for.
    return Json::object({{"id", "pg-3"},
                         {"pageNumber", 3},
                         {"imageMeasurementResults",
                          Json::array({Json::object({{"id", "r1"}, {"method", "manual"}, {"annotations", marks}})})}});
}

// A container over the loopback backend with the estimate read, preferences in
// memory and the viewer page's address known.
struct Loaded {
    // Declared first and so destroyed last, after the container and the scopes that may still use
    // it.
    testing_support::FakeBackend backend;
    std::shared_ptr<viewer_testing::FakeWebView> web = std::make_shared<viewer_testing::FakeWebView>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    Loaded() {
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
        backend.on("GET", "/go-api/pm/projects/:id/proposals", Reply::json(200, Json::array()));
        // Leads from a file's page number to the page record: its uid is the id under which the
        // marks are then read.
        backend.on("GET", "/go-api/assessment/:a/file/:f/page/:n",
                   Reply::json(200, Json{{"page", Json{{"uid", "pg-3"},
                                                       {"PDFPage.scaleDenominator", 100},
                                                       {"PDFPage.paperFormat", "A1"}}}}));
        backend.on("GET", "/go-api/pdf-pages/:id", Reply::json(200, pageOf500Marks()));
        // A fixed reply that stores nothing, so the page record stays as it was however many
        // reshapes are saved.
        backend.on("PATCH", "/go-api/image-measurement-results/:id", Reply::json(200, Json{{"id", "r1"}}));
        vondi::Config::resetForTesting();
        // The backend's address goes into the config before the HTTP client and the container
        // exist, so neither can start out with another one.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        web_view::WebViewPlatform::setInstance(web);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          quillory::twinViewerPageUrlProvider.overrideWithValue(
                              engine::makeReadyFuture(std::string("http://127.0.0.1:47821/index.html")))}});
        // Set before the first provider is listened to, so that none is created outside the user's
        // scope.
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // The subscription comes first and is kept, so the estimate has a listener while it loads
        // and stays in use through the benchmark.
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
        // Waits for the read to end, so that fetching 10,000 items does not fall into a measured
        // pick.
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
    }
    ~Loaded() {
        // Teardown goes from users to owners: subscriptions, root scope, the global pointer, then
        // the container itself. Events still queued are run before the preferences they might read
        // are taken away.
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
        vondi::Preferences::setInstance(nullptr);
    }
};

// Partition n, built from its own mark on page 3, priced into two of the 10,000 items.
quillory::TwinElementSelection element(int n) {
    // The number ties the selection to the other data: element(250) has mark m250, measurement
    // ms250 and the items li4250 and li8751. Numbers from 0 to 5999 keep both items inside the
    // estimate.
    quillory::TwinElementSelection s;
    s.guid = "g" + std::to_string(n);
    s.name = "Partition " + std::to_string(n);
    s.kind = "Wall";
    s.markId = "m" + std::to_string(n);
    s.componentId = "c1";
    s.fileId = "f1";
    s.page = 3;
    quillory::TwinElementMark mark;
    mark.markId = *s.markId;
    mark.unit = "m";
    mark.lineItemIds = {"li" + std::to_string(4000 + n)};
    s.marks = {mark};
    // The mark lists only the first item; the second belongs to the element without coming from
    // its mark.
    s.lineItemIds = {"li" + std::to_string(4000 + n), "li" + std::to_string(9001 - n)};
    s.measurementIds = {"ms" + std::to_string(n)};
    s.materialNames = {"Gypsum", "Metal stud"};
    s.face = quillory::TwinFace{.totalM2 = 21.3, .topZWitness = "schedule", .provisional = true};
    s.planes = {{"L1", 6.1, 2.3}};
    return s;
}

// The pane in a window of that size, ready, its page left out.
struct Shown {
    // The window owns the managed pane, so the raw pointer is good only while this object lives.
    Gtk::Window window;
    quillory::TwinModelPane* pane = nullptr;

    Shown(Loaded& loaded, int width, int height) {
        window.set_default_size(width, height);
        pane = Gtk::manage(new quillory::TwinModelPane(loaded.root->ref(), {"a1", false, {}}));
        window.add(*pane);
        window.show_all();
        // The benchmarks call onSelection themselves, so it has to be set first. Waiting for the
        // authorization as well keeps the pane's start-up out of the measurements.
        testing_support::pumpUntil([&] { return pane->viewInputs().onSelection && !pane->viewInputs().authorization.empty(); },
                                   std::chrono::seconds(30));
        drain();
    }
    ~Shown() {
        // Hiding and draining here lets queued events run while the pane still exists; the window
        // is destroyed only after this body.
        window.hide();
        drain();
    }
};

void BM_PickToCardAndHighlightOn10000ItemTree(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Loaded loaded;
    // Declared after loaded and so destroyed before it: the pane uses that container's scope.
    Shown shown(loaded, 1400, 900);
    int n = 0;
    for (auto _ : state) {
        // Alternates between elements 0 and 1, so that each pick changes the card and the
        // highlight instead of repeating what is already shown.
        const auto picked = element(n++ % 2);
        const double seconds =
            quillory::bench::workSeconds(shown.window, [&] { shown.pane->viewInputs().onSelection(picked); });
        // Checked after the seconds are taken, so reading the provider adds nothing to the result.
        if (!shown.pane->card() || !loaded.container->read(quillory::twinHighlightProvider("a1")).elementGuid) {
            state.SkipWithError("the pick showed no card or published no highlight");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        state.SetIterationTime(seconds);
        // Work left over from this pick is finished here, so it is not charged to the next one.
        drain();
    }
}

void BM_ResizeFrameWithCardAndSideWindow(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Loaded loaded;
    Shown shown(loaded, 1500, 900);
    shown.pane->viewInputs().onSelection(element(1));
    drain();
    // Opened for the element already picked, so the card and the side window describe the same
    // one.
    shown.pane->openProperties(element(1));
    // The condition is never true, so this runs the event loop for the full 500 ms and lets the
    // opening settle before frames are timed.
    testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    drain();
    if (!shown.pane->card() || !shown.pane->sideWindow()) {
        state.SkipWithError("no card and side window to lay out");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The window opens at 1500, so the first pass goes to 1380 and the next one back. Asking
        // for the current width again would leave nothing to lay out.
        const int width = n++ % 2 ? 1500 : 1380;
        const double seconds = quillory::bench::workSeconds(shown.window, [&] { shown.window.resize(width, 900); });
        state.SetIterationTime(seconds);
        drain();
    }
    state.counters["side_width"] = shown.pane->layout().sideWidth;
}

void BM_ReshapePlannedOnAResultOf500Marks(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Loaded loaded;
    // The client is resolved once, off the clock, and serves both the page reads and the result's
    // PATCH.
    auto http = testing_support::runUntilComplete(loaded.container->read(vondi::httpClientProvider.future()),
                                                  std::chrono::seconds(30));
    quillory::PdfPagesApi pages(http);
    int n = 0;
    for (auto _ : state) {
        quillory::TwinGeometryEdit edit;
        edit.selection = element(250);
        edit.selection.markId = "m250";
        // Cycles from 0.001 to 0.007, so two edits in a row never have the same size.
        const double grow = 0.001 * (1 + n++ % 7);
        // Mark 250's corner by the page record's formula: left 0.485, top 0.395. It has to change
        // together with that formula, or the edit would also move the mark.
        const double left = 0.01 + 0.0019 * 250, top = 0.02 + 0.0015 * (250 % 300);
        // Opposite corners. Only the right edge moves: the first pass takes it from 0.535 to
        // 0.536, while the bottom stays at 0.435.
        edit.points = {{left, top}, {left + 0.05 + grow, top + 0.04}};
        // A1 in landscape, in agreement with the paper format in the page lookup's reply.
        edit.pageWidthMM = 841;
        edit.pageHeightMM = 594;
        // Starts once the edit is ready, so the time covers the save with its requests and not the
        // making of the selection.
        const auto start = std::chrono::steady_clock::now();
        auto result = testing_support::runUntilComplete(
            quillory::saveTwinReshape("a1", edit, pages, quillory::ImageMeasurementResultsApi(http), "metric"),
            std::chrono::seconds(30));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result.outcome != quillory::TwinReshapeOutcome::saved || !result.saved) {
            state.SkipWithError("the reshape was not saved");
            break;
        }
    }
}

}  // namespace

// With manual time the library counts only what SetIterationTime reports, which leaves the drains
// and checks out.
BENCHMARK(BM_PickToCardAndHighlightOn10000ItemTree)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeFrameWithCardAndSideWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReshapePlannedOnAResultOf500Marks)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // GTK goes first because it removes its own options from argv before the benchmark library
    // parses the rest. The gtkmm setup has to follow before any benchmark creates a widget, as no
    // Gtk::Main object is made here to do it.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The Takeoff tab of the tender page over a loopback tender of 2,000 line
// items in 100 groups and a 40-page drawing (with eleven more drawings for
// the switcher), each figure against its goal on the optimised build pinned
// to two cores:
//  - from the page built, its layout restored to three panels (the drawing,
//    the line items, the measurements panel), to its first painted frame:
//    under 200 ms;
//  - a visited tab fronted again (the line items and the material list in
//    turn): under 16 ms;
//  - each frame of a drag of the first divider of four panels: under 16 ms;
//  - the switcher over 20 open tabs to its first frame (its own window's, and
//    the workbench window's next): under 16 ms;
//  - a page turn of the open drawing: under 16 ms, with no other panel's tab
//    bar and no status bar rebuilt.
//
//   taskset -c 13,14 xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/takeoff_workspace_shell_bench \
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "app/models/takeoff_workbench.h"
#include "app/models/takeoff_workspace_layout.h"
#include "app/screens/assessments/tender/takeoff_status_bar.h"
#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/tender/takeoff_workspace_panel.h"
#include "app/screens/assessments/tender_assessment_detail_screen.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/shown_windows.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kDrawings = 12;

class StillSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void iterateUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < giveUp) Gtk::Main::iteration(true);
}

TakeoffDocumentTab drawing(int n) { return {TakeoffDocumentSource::file, "f" + std::to_string(n)}; }

Json tree() {
    Json groups = Json::array();
    for (int g = 0; g < 100; ++g) {
        Json children = Json::array();
        for (int i = 0; i < 20; ++i) {
            const int n = g * 20 + i;
            children.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                             {"name", "Item " + std::to_string(n + 1) + " of package " + std::to_string(g + 1)},
                                             {"orderKey", i},
                                             {"lineItemType", "MATERIAL"},
                                             {"quantity", 1 + n % 17},
                                             {"unitPrice", 12.5 + n % 40},
                                             {"unit", "m2"}}));
        }
        groups.push_back(Json::object({{"id", "g" + std::to_string(g)},
                                       {"name", "Work package " + std::to_string(g + 1)},
                                       {"orderKey", g},
                                       {"childLineItems", std::move(children)}}));
    }
    return Json::object({{"allItems", std::move(groups)}, {"totalCount", 2000}});
}

// The 40-page drawing set first, then smaller drawings sharing its bytes.
Json files(std::size_t bytes) {
    Json list = Json::array();
    for (int f = 1; f <= kDrawings; ++f) {
        Json pages = Json::array();
        const int count = f == 1 ? 40 : 2;
        for (int p = 0; p < count; ++p)
            pages.push_back(Json::object({{"id", "pg" + std::to_string(f) + "-" + std::to_string(p)}, {"pageNumber", p + 1}}));
        list.push_back(Json::object({{"id", "f" + std::to_string(f)},
                                     {"name", f == 1 ? std::string("Block A drawing set.pdf")
                                                     : "Block A sheet " + std::to_string(f) + ".pdf"},
                                     {"contentType", "application/pdf"},
                                     {"status", "SUCCEEDED"},
                                     {"totalPages", count},
                                     {"file", Json::object({{"id", "s3-f" + std::to_string(f)},
                                                            {"bucket", "bucket"},
                                                            {"key", "drawings/f" + std::to_string(f) + ".pdf"},
                                                            {"size", static_cast<std::int64_t>(bytes)}})},
                                     {"pages", std::move(pages)}}));
    }
    return Json::object({{"images", Json::array()}, {"files", std::move(list)}});
}

TakeoffWorkPanelState panel(std::string id, std::vector<TakeoffWorkTab> tabs, TakeoffWorkTab active, double flex) {
    TakeoffWorkPanelState out;
    out.id = std::move(id);
    out.tabs = TakeoffTabList(std::move(tabs));
    out.activeTab = std::move(active);
    out.flex = flex;
    return out;
}

// The drawing, the line items and the measurements panel side by side.
TakeoffWorkspaceState threePanels() {
    TakeoffWorkspaceState state;
    state.panels = {panel("primary", {TakeoffWorkTabKind::files, drawing(1)}, drawing(1), 0.45),
                    panel("secondary", {TakeoffWorkTabKind::lineItems, TakeoffWorkTabKind::materialList},
                          TakeoffWorkTabKind::lineItems, 0.33),
                    panel("panel_2", {TakeoffWorkTabKind::measurements}, TakeoffWorkTabKind::measurements, 0.22)};
    state.focusedPanelId = "primary";
    state.activationHistory = TakeoffTabList(std::vector<TakeoffWorkTab>{
        TakeoffWorkTabKind::files, TakeoffWorkTabKind::measurements, TakeoffWorkTabKind::lineItems, drawing(1)});
    return state;
}

TakeoffWorkspaceState fourPanels() {
    TakeoffWorkspaceState state = threePanels();
    state.panels.push_back(panel("panel_3", {TakeoffWorkTabKind::labour}, TakeoffWorkTabKind::labour, 0.2));
    return state;
}

// Nine kinds and eleven drawings open across four panels: 20 tabs.
TakeoffWorkspaceState twentyTabs() {
    TakeoffWorkspaceState state = fourPanels();
    std::vector<TakeoffWorkTab> more = {TakeoffWorkTabKind::files, drawing(1)};
    for (int f = 2; f <= 11; ++f) more.push_back(drawing(f));
    state.panels[0].tabs = TakeoffTabList(std::move(more));
    state.panels[2].tabs = TakeoffTabList(std::vector<TakeoffWorkTab>{
        TakeoffWorkTabKind::measurements, TakeoffWorkTabKind::model, TakeoffWorkTabKind::takeoffSchedule});
    state.panels[3].tabs = TakeoffTabList(std::vector<TakeoffWorkTab>{
        TakeoffWorkTabKind::labour, TakeoffWorkTabKind::review, TakeoffWorkTabKind::todos});
    std::vector<TakeoffWorkTab> history;
    for (const auto& p : state.panels)
        for (const auto& tab : p.tabs) history.push_back(tab);
    state.activationHistory = TakeoffTabList(std::move(history));
    return state;
}

struct Seeded {
    testing_support::FakeBackend store;
    testing_support::FakeBackend backend;
    std::string pdf = testing_support::drawingSheetsPdf({.sheets = 40, .lineSegments = 400, .hatchedRegions = 6, .textRuns = 40});
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    engine::Subscription keepTree, keepState;

    explicit Seeded(const TakeoffWorkspaceState& layout) {
        testing_support::runUntilComplete(
            preferences->setString(takeoffWorkspaceStorageKey("t1"), encodeTakeoffWorkspaceLayout(layout)));
        vondi::Preferences::setInstance(preferences);
        store.on("GET", "/blob/*", [this](const LoggedRequest& request) { return testing_support::rangeReply(request, pdf); });
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "drawing");
            return Reply::json(200, Json{{"url", store.baseUrl() + "/blob/" + key + "?X-Amz-Signature=s"}, {"expiresIn", 3600}});
        });
        backend.on("GET", "/go-api/assessments/:id",
                   Reply::json(200, Json::object({{"id", "t1"}, {"name", "Northgate campus"}, {"category", "tender"},
                                                  {"status", "SUCCEEDED"}})));
        backend.on("GET", "/go-api/assessments/:id/files", Reply::json(200, files(pdf.size())));
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
        backend.on("GET", "/go-api/assessment/:id/file/:file/page/:n", [](const LoggedRequest& request) {
            const std::string uid = request.params.at("file") + "-page-" + request.params.at("n");
            return Reply::json(200, Json::object({{"page", Json::object({{"uid", uid},
                                                                         {"PDFPage.scaleDenominator", 100},
                                                                         {"PDFPage.paperFormat", "A1"}})}}));
        });
        backend.on("GET", "/go-api/pdf-pages/:uid", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"id", request.params.at("uid")}, {"imageMeasurementResults", Json::array()}}));
        });
        backend.on("GET", "/go-api/*", Reply::json(200, Json::array()));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keepTree = container->listen(assessmentLineItemsProvider("t1"), [](const auto&) {});
        keepState = container->listen(tenderAssessmentControllerProvider("t1"), [](const auto&) {});
        auto record = std::make_shared<vondi::Assessment>("t1");
        record->category = "tender";
        testing_support::runUntilComplete(controller()->loadAssessment(record), std::chrono::seconds(60));
        testing_support::runUntilComplete(container->read(assessmentLineItemsProvider("t1").future()),
                                          std::chrono::seconds(60));
    }

    ~Seeded() {
        keepTree = {};
        keepState = {};
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
        vondi::Preferences::setInstance(nullptr);
    }

    std::shared_ptr<TenderAssessmentController> controller() {
        return container->read(tenderAssessmentControllerProvider("t1").notifier());
    }
    std::shared_ptr<TakeoffWorkspaceNotifier> workbench() {
        return container->read(takeoffWorkspaceProvider("t1").notifier());
    }
    bool loaded() {
        const auto& state = container->read(tenderAssessmentControllerProvider("t1"));
        return state.assessment && state.lineItems.size() == 100 && state.files.size() == kDrawings;
    }
};

struct OnScreen {
    Gtk::Window window;
    TenderAssessmentDetailScreen* page = nullptr;

    explicit OnScreen(Seeded& seeded) {
        window.set_default_size(kWidth, kHeight);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto record = std::make_shared<vondi::Assessment>("t1");
        record->category = "tender";
        page = Gtk::manage(new TenderAssessmentDetailScreen(seeded.root->ref(), record, false, std::nullopt));
        layer->setContent(*page);
        window.add(*layer);
        window.show_all();
    }
    TakeoffWorkspace* workspace() const { return page->workspace(); }
    // The working page with every panel of the stored layout on screen.
    bool showing(const TakeoffWorkspaceState& layout) const {
        auto* pages = dynamic_cast<Gtk::Stack*>(testing_support::findByName(const_cast<Gtk::Window&>(window), "tender-pages"));
        if (!pages || pages->get_visible_child_name() != "working" || !workspace()) return false;
        for (const auto& p : layout.panels) {
            auto* view = workspace()->panelView(p.id);
            if (!view || !view->get_mapped()) return false;
        }
        return true;
    }
    void frame() {
        window.queue_draw();
        bench::painted(window);
    }
    // Until the layout is up and the background loads have settled.
    void settle(const TakeoffWorkspaceState& layout) {
        iterateUntil([&] { return showing(layout); });
        for (int i = 0; i < 20; ++i) {
            drain();
            frame();
        }
        testing_support::pumpUntilIdle();
    }
};

void BM_FirstFrameOfRestoredThreePanels(benchmark::State& state) {
    bench::goalMs(state, 200);
    const auto layout = threePanels();
    Seeded seeded(layout);
    if (!seeded.loaded()) return state.SkipWithError("the seeded tender did not load");
    bool restored = true;
    for (auto _ : state) {
        const auto start = bench::FrameClock::now();
        auto screen = std::make_unique<OnScreen>(seeded);
        iterateUntil([&] { return screen->showing(layout); });
        restored = restored && screen->showing(layout);
        screen->frame();
        state.SetIterationTime(std::chrono::duration<double>(bench::FrameClock::now() - start).count());
        state.PauseTiming();
        state.counters["widgets"] = static_cast<double>(testing_support::widgetTree(screen->window).size());
        screen.reset();
        drain();
        state.ResumeTiming();
    }
    if (!restored) state.SkipWithError("the stored layout was not restored");
}
BENCHMARK(BM_FirstFrameOfRestoredThreePanels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_VisitedTabFronted(benchmark::State& state) {
    bench::goalMs(state, 16);
    const auto layout = threePanels();
    Seeded seeded(layout);
    OnScreen screen(seeded);
    screen.settle(layout);
    auto workbench = seeded.workbench();
    const TakeoffWorkTab tabs[] = {TakeoffWorkTabKind::materialList, TakeoffWorkTabKind::lineItems};
    // Both visited before the timing.
    for (const auto& tab : tabs) {
        workbench->show(tab, {.panelId = "secondary"});
        screen.frame();
    }
    int n = 0;
    for (auto _ : state) {
        const TakeoffWorkTab& tab = tabs[n++ % 2];
        state.SetIterationTime(bench::workSeconds(screen.window, [&] {
            workbench->show(tab, {.panelId = "secondary"});
            drain();
        }));
    }
}
BENCHMARK(BM_VisitedTabFronted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FourPanelResizeDragFrame(benchmark::State& state) {
    bench::goalMs(state, 16);
    const auto layout = fourPanels();
    Seeded seeded(layout);
    OnScreen screen(seeded);
    screen.settle(layout);
    auto* handle = testing_support::findByName(screen.window, "takeoff_panel_resize_0");
    if (!handle) return state.SkipWithError("no divider between the first two panels");
    testing_support::InputDriver input(screen.window);
    const auto from = input.at(*handle);
    input.press(from);
    screen.frame();
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        // Back and forth across 120 px in 6 px steps.
        const int phase = step++ % 40;
        const double dx = 6.0 * (phase < 20 ? phase + 1 : 40 - phase - 1);
        const double seconds = bench::workSeconds(screen.window, [&] {
            input.move({from.x + dx, from.y});
            drain();
        });
        worst = std::max(worst, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    input.release({from.x, from.y});
    screen.frame();
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FourPanelResizeDragFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(80);

// The frames the switcher's window has painted so far, shown or hidden (0 before it is made).
std::int64_t switcherFrames() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() != "takeoff_tab_switcher") continue;
        GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
        return frames ? gdk_frame_clock_get_frame_counter(frames) : 0;
    }
    return 0;
}

void BM_SwitcherOverTwentyTabs(benchmark::State& state) {
    bench::goalMs(state, 16);
    const auto layout = twentyTabs();
    Seeded seeded(layout);
    OnScreen screen(seeded);
    screen.settle(layout);
    testing_support::InputDriver input(screen.window);
    std::size_t rows = 0;
    for (auto _ : state) {
        // Control held, as after Ctrl+Tab: the switcher stays up past its first frame.
        input.keyPress(GDK_KEY_Control_L);
        drain();
        // The switcher is a window of its own, kept hidden between openings:
        // opening it lasts until it has painted a frame after this opening's start.
        const std::int64_t framesBefore = switcherFrames();
        state.SetIterationTime(bench::workSeconds(screen.window, [&] {
            screen.workspace()->openSwitcher(false);
            drain();
            if (auto* popup = testing_support::findInShownWindows("takeoff_tab_switcher")) {
                while (popup->get_mapped() && switcherFrames() <= framesBefore) Gtk::Main::iteration(true);
            }
        }));
        state.PauseTiming();
        rows = 0;
        auto* popup = testing_support::findInShownWindows("takeoff_tab_switcher");
        for (Gtk::Widget* w : popup ? testing_support::widgetTree(*popup) : std::vector<Gtk::Widget*>{}) {
            const std::string name = w->get_name();
            // A row's own name; its parts carry a '-' suffix.
            if (name.rfind("takeoff_tab_switcher_", 0) == 0 && name.find('-') == std::string::npos) ++rows;
        }
        input.key(GDK_KEY_Escape);
        input.keyRelease(GDK_KEY_Control_L);
        drain();
        screen.frame();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows < 20) state.SkipWithError("the switcher did not list the 20 tabs");
}
BENCHMARK(BM_SwitcherOverTwentyTabs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PageTurnOfTheOpenDrawing(benchmark::State& state) {
    bench::goalMs(state, 16);
    bench::goalAtMost(state, "other_bars_rebuilt", 0);
    bench::goalAtMost(state, "status_bar_rebuilt", 0);
    const auto layout = threePanels();
    Seeded seeded(layout);
    OnScreen screen(seeded);
    screen.settle(layout);
    auto controller = seeded.controller();
    auto workbench = seeded.workbench();
    auto* workspace = screen.workspace();
    const auto otherBars = [&] {
        return workspace->panelView("secondary")->barRebuilds() + workspace->panelView("panel_2")->barRebuilds();
    };
    // The drawing the controller's current document, on its first page.
    iterateUntil([&] {
        const auto& tender = seeded.container->read(tenderAssessmentControllerProvider("t1"));
        return tender.selectedFile && tender.selectedFile->id == "f1";
    }, std::chrono::seconds(10));
    for (int i = 0; i < 5; ++i) screen.frame();
    const int bars = otherBars();
    const int statusBars = workspace->statusBar()->rebuilds();
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % 40;
        // What the viewer's page change does.
        state.SetIterationTime(bench::workSeconds(screen.window, [&] {
            controller->selectPage(page);
            workbench->setDocumentPage(drawing(1), page);
            drain();
        }));
    }
    state.counters["other_bars_rebuilt"] = otherBars() - bars;
    state.counters["status_bar_rebuilt"] = workspace->statusBar()->rebuilds() - statusBars;
}
BENCHMARK(BM_PageTurnOfTheOpenDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

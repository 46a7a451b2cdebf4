// The tender page over a loopback tender of 2,000 line items in 100 groups, a
// 40-page drawing and a summary (the shape of asm-tender-large). Goals on the
// optimised build pinned to two cores: a poll tick whose heavy inputs are
// unchanged under 16 ms with no heavy body built; from the tender state holding
// its data to the working page's first frame under 100 ms; a tab switch and a
// work-tab switch under 16 ms.
//
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x800x24" build-rel/bench/tender_assessment_screen_bench \
//       --benchmark_repetitions=5

#include "app/screens/assessments/tender_assessment_detail_screen.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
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
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

// Takes the place of the chat session controller through the override in Seeded. Its build hands
// back a default state for whatever string it is given, so the page gets a session with nothing in
// it and no agent is started from here.
class StillSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

// Handles what is pending and returns as soon as the queue is empty, without blocking. Work still
// out on a timer, a thread or the loopback connection is not waited for; iterateUntil does that.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Sleeps in the main loop between checks instead of spinning. There is no deadline, so the
// condition must be one that some main loop event will make true.
void iterateUntil(const std::function<bool()>& done) {
    while (!done()) Gtk::Main::iteration(true);
}

// The item number runs on across the groups, so ids are unique in the whole tree. Group 3, child 5
// gives n = 65: id li65, "Item 66 of package 4", quantity 1 + 65 % 17 = 15 and unit price 12.5 +
// 65 % 40 = 37.5. The order key starts again at 0 in each group.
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
    // The total is written by hand as 100 × 20 and has to change with the loop bounds above.
    return Json::object({{"allItems", std::move(groups)}, {"totalCount", 2000}});
}

// Page ids count from pg0 while page numbers count from 1, so pg0 is page 1 and pg39 is page 40.
Json files() {
    Json pages = Json::array();
    for (int p = 0; p < 40; ++p) pages.push_back(Json::object({{"id", "pg" + std::to_string(p)}, {"pageNumber", p + 1}}));
    return Json::object({{"images", Json::array()},
                         {"files", Json::array({Json::object({{"id", "f1"},
                                                              {"name", "Block A drawing set.pdf"},
                                                              {"contentType", "application/pdf"},
                                                              {"status", "SUCCEEDED"},
                                                              {"pages", std::move(pages)}})})}});
}

// Holds the data side of a bench: loopback backend, provider container and root scope, loaded by
// the time the constructor returns. The backend is declared first and so destroyed last, after the
// container that sends it requests. An OnScreen built on it must go before it does.
struct Seeded {
    testing_support::FakeBackend backend;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    engine::Subscription keepTree, keepState;

    Seeded() {
        vondi::Preferences::setInstance(store);
        backend.on("GET", "/go-api/assessments/:id",
                   Reply::json(200, Json::object({{"id", "t1"}, {"name", "Northgate campus"}, {"category", "tender"},
                                                  {"status", "SUCCEEDED"}})));
        backend.on("GET", "/go-api/assessments/:id/files", Reply::json(200, files()));
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
        backend.on("GET", "/go-api/assessment/:id/summary",
                   Reply::json(200, Json::object({{"summary", "Refurbishment of four teaching blocks."}})));
        // Catch-all for the other GETs under /go-api: status 200 with an empty list. Data that the
        // page needs filled has to have a route of its own.
        backend.on("GET", "/go-api/*", Reply::json(200, Json::array()));
        vondi::Config::resetForTesting();
        // This is a copy of the settings, so the backend's address takes effect only once
        // setDeploymentSettings hands it back.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // The token is ready at once, so no request waits for a sign-in. The one callback serves
        // both token arguments of the client.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // The listeners do nothing themselves. The subscriptions are taken before the load and
        // held until the destructor, so both providers have a listener even between two screens.
        keepTree = container->listen(quillory::assessmentLineItemsProvider("t1"), [](const auto&) {});
        keepState = container->listen(quillory::tenderAssessmentControllerProvider("t1"), [](const auto&) {});
        auto record = std::make_shared<vondi::Assessment>("t1");
        record->category = "tender";
        // Both waits turn the main loop until their future is done, with 60 seconds allowed for
        // each. The first frame measured later therefore starts from data already in the
        // container.
        testing_support::runUntilComplete(controller()->loadAssessment(record), std::chrono::seconds(60));
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("t1").future()),
                                          std::chrono::seconds(60));
        // The summary comes in the background.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The iterations do not block, so the deadline is looked at even when no event arrives.
        // After ten seconds the constructor goes on without the summary, and loaded() does not ask
        // for it.
        while (!container->read(quillory::tenderAssessmentControllerProvider("t1")).allFilesSummary &&
               std::chrono::steady_clock::now() < giveUp) {
            Gtk::Main::iteration(false);
        }
    }

    // Takes things down from the users to what they use: subscriptions and root scope first, while
    // the container is alive, then the global pointer, then the container. The drain runs what the
    // disposal queued while the preferences are still set; they go last.
    ~Seeded() {
        keepTree = {};
        keepState = {};
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
        vondi::Preferences::setInstance(nullptr);
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    // The 100 counts top-level groups, not the 2,000 items nested in them. A change to the group
    // count in tree() has to be made here too.
    bool loaded() {
        const auto& state = container->read(quillory::tenderAssessmentControllerProvider("t1"));
        return state.assessment && state.lineItems.size() == 100 && !state.files.empty();
    }
};

// One window with the tender page in it. The layer and the page are managed widgets owned by their
// parents, so the page pointer holds for as long as the window does. The page's ref comes from the
// root scope of Seeded, which must outlive it.
struct OnScreen {
    Gtk::Window window;
    quillory::TenderAssessmentDetailScreen* page = nullptr;

    OnScreen(Seeded& seeded, int width) {
        window.set_default_size(width, 800);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto record = std::make_shared<vondi::Assessment>("t1");
        record->category = "tender";
        page = Gtk::manage(new quillory::TenderAssessmentDetailScreen(seeded.root->ref(), record, false, std::nullopt));
        layer->setContent(*page);
        window.add(*layer);
        window.show_all();
    }
    // Looks the stack up by name at each call, so it answers false, not a crash, before the stack
    // exists. The workspace is asked for as well as the visible child, since the benches reach
    // into the page right after this turns true.
    bool working() {
        auto* pages = dynamic_cast<Gtk::Stack*>(testing_support::findByName(window, "tender-pages"));
        return pages && pages->get_visible_child_name() == "working" && page->workspace();
    }
    // A change's work up to its painted frame, without the wait for the frame clock's tick.
    template <typename Change>
    double timed(Change change) {
        // Two spans are added: the change with the events it queued, and the work of the frame as
        // frameWorkSeconds counts it. A change of 3 ms and a frame of 5 ms give 0.008, in the
        // seconds that SetIterationTime takes.
        const auto start = std::chrono::steady_clock::now();
        change();
        drain();
        const auto changed = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(changed - start).count() + quillory::bench::frameWorkSeconds(window);
    }
    // Until the next frame is painted.
    void paint() {
        bool painted = false;
        auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window.gobj()), [&] { painted = true; });
        // Without this request an unchanged window may have nothing to paint, and the wait below
        // would not end.
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        iterateUntil([&] { return painted; });
    }
};

// Seeded is built once, outside the loop, so the passes share the held data and the time covers
// widgets, layout and painting but no loading. The library's own clock is used here, with the
// teardown paused out of it.
void BM_FirstWorkingFrameWithTheDataHeld(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Seeded seeded;
    if (!seeded.loaded()) {
        // SkipWithError only marks the run as failed; the return is what leaves the function.
        state.SkipWithError("the seeded tender did not load");
        return;
    }
    for (auto _ : state) {
        auto screen = std::make_unique<OnScreen>(seeded, 1280);
        iterateUntil([&] { return screen->working(); });
        screen->paint();
        state.PauseTiming();
        state.counters["widgets"] = static_cast<double>(testing_support::widgetTree(screen->window).size());
        // The screen is destroyed and its leftover events are run while the clock is stopped;
        // otherwise the next pass would pay for them.
        screen.reset();
        drain();
        state.ResumeTiming();
    }
}

// The two heavy widgets are remembered before the ticks and compared by address afterwards. This
// checks the page's promise to keep them as well as the time a tick takes.
void BM_PollTickWithUnchangedHeavyInputs(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Seeded seeded;
    OnScreen screen(seeded, 1280);
    iterateUntil([&] { return screen.working(); });
    screen.paint();
    Gtk::Widget* library = screen.page->fileLibrary();
    Gtk::Widget* items = screen.page->lineItemsTab();
    auto controller = seeded.controller();
    int n = 0;
    for (auto _ : state) {
        // What a poll or a stream event brings: a new state of the same inputs.
        state.SetIterationTime(screen.timed([&] { controller->setHighlightedAnnotations({"m" + std::to_string(++n)}); }));
    }
    const bool kept = screen.page->fileLibrary() == library && screen.page->lineItemsTab() == items;
    state.counters["heavyBodiesKept"] = kept ? 1 : 0;
    if (!kept) state.SkipWithError("a poll tick built a heavy body again");
}

// Switches through the tab controller, as a caller in the program would, so no pointer event is
// part of the time.
void BM_TabSwitch(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Seeded seeded;
    OnScreen screen(seeded, 1280);
    iterateUntil([&] { return screen.working(); });
    screen.paint();
    // Every tab built once first: the switch, not a first build, is timed.
    for (int i = 0; i < screen.page->tabController()->length(); ++i) {
        screen.page->tabController()->setIndex(i);
        drain();
    }
    int index = 0;
    for (auto _ : state) {
        // The remainder brings the index round: with four tabs it goes 1, 2, 3, 0 and then 1
        // again.
        index = (index + 1) % screen.page->tabController()->length();
        state.SetIterationTime(screen.timed([&] { screen.page->tabController()->setIndex(index); }));
    }
}

// The switch goes through the workspace notifier of the same tender id, so the time runs from the
// provider's change through the rebuild to the frame. Both tabs are shown and painted once
// beforehand, to keep their first build out of it.
void BM_WorkTabSwitch(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Seeded seeded;
    OnScreen screen(seeded, 1280);
    iterateUntil([&] { return screen.working(); });
    auto workspace = seeded.container->read(quillory::takeoffWorkspaceProvider("t1").notifier());
    const quillory::TakeoffWorkTab tabs[] = {quillory::TakeoffWorkTabKind::files, quillory::TakeoffWorkTabKind::summary};
    for (const auto& tab : tabs) {
        workspace->show(tab, {.panelId = "primary"});
        drain();
        screen.paint();
    }
    int n = 0;
    for (auto _ : state) {
        state.SetIterationTime(screen.timed([&] { workspace->show(tabs[++n % 2], {.panelId = "primary"}); }));
    }
}

}  // namespace

// UseManualTime belongs with the benches that call SetIterationTime; without it the library would
// report its own clock. The first-frame bench pauses that clock instead and so does without.
BENCHMARK(BM_PollTickWithUnchangedHeavyInputs)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();
BENCHMARK(BM_FirstWorkingFrameWithTheDataHeld)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();
BENCHMARK(BM_WorkTabSwitch)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

int main(int argc, char** argv) {
    // GTK takes its own options out of argv before the benchmark library reads the rest. No
    // Gtk::Main object is made, so gtkmm's wrapper tables are set up by hand on the next line,
    // before any Gtk widget class is used.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The tender page's header over a poll tick of a queued tender: the reply is the
// same record as a new object. Goal on the optimised build pinned to two cores: no header bar
// (nor pricing bar) built again, and from the reply reaching the state to the painted frame
// under 16 ms (manual time; the loopback fetch before it is left out).
//
//   taskset -c 13,14 xvfb-run -a -s "-screen 0 1280x800x24" build-rel/bench/tender_header_poll_bench \
//       --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/tender_header.h"
#include "app/screens/assessments/tender_assessment_detail_screen.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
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

// Queued: the page polls it.
Json record() {
    return Json::object({{"id", "t1"}, {"name", "Northgate campus"}, {"category", "tender"}, {"status", "QUEUED"}});
}

Json tree() {
    Json items = Json::array();
    for (int i = 0; i < 200; ++i) {
        items.push_back(Json::object({{"id", "li" + std::to_string(i)},
                                      {"name", "Item " + std::to_string(i + 1)},
                                      {"orderKey", i},
                                      {"quantity", 1 + i % 7},
                                      {"unitPrice", 12.5},
                                      {"unit", "m2"}}));
    }
    return Json::object({{"allItems", std::move(items)}, {"totalCount", 200}});
}

struct Seeded {
    testing_support::FakeBackend backend;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    engine::Subscription keepTree, keepState;

    Seeded() {
        vondi::Preferences::setInstance(store);
        backend.on("GET", "/go-api/assessments/:id", Reply::json(200, record()));
        backend.on("GET", "/go-api/assessments/:id/files",
                   Reply::json(200, Json::object({{"images", Json::array()},
                                                  {"files", Json::array({Json::object({{"id", "f1"},
                                                                                       {"name", "plan.pdf"},
                                                                                       {"contentType", "application/pdf"},
                                                                                       {"status", "SUCCEEDED"}})})}})));
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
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
        keepTree = container->listen(quillory::assessmentLineItemsProvider("t1"), [](const auto&) {});
        keepState = container->listen(quillory::tenderAssessmentControllerProvider("t1"), [](const auto&) {});
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        testing_support::runUntilComplete(controller()->loadAssessment(given), std::chrono::seconds(60));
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

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
};

void countDestroyed(GtkWidget*, gpointer count) { ++*static_cast<int*>(count); }

void BM_PollTickWithUnchangedHeaderInputs(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "headerBarsBuilt", 0);
    // The poll's timer fires when the bench moves this clock.
    engine::ScopedVirtualClock clock;
    Seeded seeded;
    // Before the window: the page's end destroys the chip too.
    int destroyed = 0;
    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto given = std::make_shared<vondi::Assessment>("t1");
    given->category = "tender";
    auto* page = Gtk::manage(new quillory::TenderAssessmentDetailScreen(seeded.root->ref(), given, false, std::nullopt));
    layer->setContent(*page);
    window.add(*layer);
    window.show_all();
    iterateUntil([&] { return testing_support::findByName(window, "tender_status_chip") != nullptr; });
    auto paint = [&] {
        bool painted = false;
        auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window.gobj()), [&] { painted = true; });
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        iterateUntil([&] { return painted; });
    };
    paint();
    auto polls = [&] { return seeded.backend.requestsTo("GET", "/go-api/assessments/t1").size(); };
    auto controller = seeded.controller();
    // Timed from the reply reaching the state (the loopback fetch before it is not
    // the page's) to the painted frame, without the wait for the frame clock's tick.
    std::chrono::steady_clock::time_point applied;
    vondi::AssessmentPtr seen = controller->state().assessment;
    engine::Subscription watch = seeded.container->listen(
        quillory::tenderAssessmentControllerProvider("t1"), [&](const quillory::TenderAssessmentState& now) {
            if (now.assessment != seen) {
                seen = now.assessment;
                applied = std::chrono::steady_clock::now();
            }
        });
    auto tick = [&] {
        // The tick, its reply (the same record, a new object) applied, and the frame.
        const auto before = polls();
        const vondi::AssessmentPtr shown = controller->state().assessment;
        clock->advance(quillory::TenderAssessmentController::pollInterval);
        iterateUntil([&] { return polls() > before && controller->state().assessment != shown; });
        drain();
        const auto drained = std::chrono::steady_clock::now();
        // The wait for the frame clock's tick is not the page's work.
        return std::chrono::duration<double>(drained - applied).count() + quillory::bench::frameWorkSeconds(window);
    };
    // The page's first inputs settle (summary, chat, to-dos) over the first ticks.
    for (int i = 0; i < 3; ++i) tick();
    // A bar built again destroys the chip drawn before it.
    Gtk::Widget* chip = testing_support::findByName(window, "tender_status_chip");
    g_signal_connect(chip->gobj(), "destroy", G_CALLBACK(countDestroyed), &destroyed);
    for (auto _ : state) state.SetIterationTime(tick());
    watch = {};
    state.counters["headerBarsBuilt"] = destroyed;
    if (destroyed) state.SkipWithError("a poll tick with the same record built the header bar again");
}

}  // namespace

BENCHMARK(BM_PollTickWithUnchangedHeaderInputs)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The damage screen's main content over a loopback tree of 2,000 top-level
// items of one photo, in table mode. Goal on one core: a bump of the
// line-item counter, taken by the main content (the photo's items picked out
// again and found unchanged, so nothing is laid out again) until the loop is
// idle again: under 16 ms, with no rebuild.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/assessment_details_tab_bench

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

// Each timed pass sends one change signal to a live content widget and runs the GTK loop until
// nothing is pending. A loopback backend serves the generated tree, and a provider container with
// fixed preferences, a fixed session state and a constant token feeds the widget. The
// configuration must point at the backend before the tree is requested, and the tree must be fully
// listed before timing starts. Teardown runs from the window back to the container.
class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

class StillSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

// Never blocks: it returns once no event is pending, so a timer not yet due or a reply still on
// its way is not waited for.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Values cycle with n: item 41 gets quantity 1 + 41 % 40 = 2 and unit price 12.5 + 41 % 17 = 19.5.
// Every item names photo p1, so selecting that photo has to list all 2,000.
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
                                      {"margin", 0.2},
                                      {"assessmentImage", Json::object({{"id", "p1"}})}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

void BM_CounterBumpTakenByTheMainContent(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
    vondi::Config::resetForTesting();
    // A copy is changed and written back, so only the REST address differs from the reset
    // settings.
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
            quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }),
            vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
    container->setUserScope("bench");
    engine::initializeGlobalProviderContainer(container);
    {
        // Declared before the window, the scope and the subscription outlive it: locals are
        // destroyed in reverse order, and the content holds a ref from this scope.
        auto root = std::make_unique<engine::ListenerScope>(*container);
        auto keep = container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {});
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
        // Set before the content exists, so its first layout is already in table mode.
        container->read(quillory::lineItemDisplayModeProvider.notifier())->setState(quillory::LineItemDisplayMode::table);

        Gtk::Window window;
        window.set_default_size(1280, 800);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        quillory::MainContentInputs inputs;
        inputs.assessmentId = "a1";
        auto photo = vondi::AssessmentImage::fromJson(Json::object({{"id", "p1"}, {"location", "Kitchen"}}));
        inputs.images = {photo};
        inputs.selectedImage = photo;
        inputs.onLineItemUpdate = [](vondi::LineItemPtr, std::map<std::string, Json>) -> engine::Future<void> { co_return; };
        // The layer and content are managed, so their parents own them; this pointer is good only
        // while the window lives.
        auto* content = Gtk::manage(new quillory::MainContent(root->ref(), std::move(inputs)));
        layer->setContent(*content);
        window.add(*layer);
        window.show_all();
        testing_support::pumpUntil([&] { return content->listedItems().size() == 2000; }, std::chrono::seconds(60));
        drain();
        // The waits above can run out after 60 seconds, so a short list ends here as a skipped
        // benchmark, not as a fast result.
        if (content->listedItems().size() != 2000 || !content->tableMode()) {
            state.SkipWithError("the tree did not load in table mode");
        } else {
            // A bump changes nothing the content shows, so it must not lay the parts out again.
            quillory::bench::goalAtMost(state, "builds_per_bump", 0);
            // Builds made during set-up are subtracted. With 50 bumps, a single rebuild would
            // report 1 / 50 = 0.02, already above the goal of 0.
            const int before = content->builds();
            for (auto _ : state) {
                quillory::notifyLineItemsVersionChangedFromWidget(root->ref());
                // Inside the timed span, so work the signal queues on the loop is counted too.
                drain();
            }
            state.counters["builds_per_bump"] =
                static_cast<double>(content->builds() - before) / static_cast<double>(state.iterations());
        }
        // Events caused by hiding are handled while the widgets and their container still exist.
        window.hide();
        drain();
    }
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    drain();
}

BENCHMARK(BM_CounterBumpTakenByTheMainContent)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argc and argv first, leaving the rest for the benchmark
    // library.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

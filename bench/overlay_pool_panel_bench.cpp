// The overlay pool panel's first frame: 500 staged changes (labels, line-item
// links and quantities, each naming line items) over a loopback estimate of
// 10,000 line items (50 groups of 200), both already read. Goal: under 100 ms
// from creating the panel to its first paint.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/overlay_pool_panel_bench

#include "app/screens/assessments/tender/widgets/overlay_pool_panel.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

constexpr int kChanges = 500;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

Json estimate() {
    Json roots = Json::array();
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        Json items = Json::array();
        for (int i = 0; i < 200; ++i, ++n)
            items.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                          {"name", "Item " + std::to_string(n) + " framing and lining"},
                                          {"lineItemType", "MATERIAL"}}));
        roots.push_back(Json::object({{"id", "g" + std::to_string(g)}, {"name", "Group " + std::to_string(g)},
                                      {"lineItemType", "GROUP"}, {"childLineItems", std::move(items)}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

Json pool() {
    Json out = Json::array();
    for (int i = 0; i < kChanges; ++i) {
        const std::string a = "li" + std::to_string(i * 19 % 10000);
        const std::string b = "li" + std::to_string(i * 37 % 10000);
        Json change{{"id", "p" + std::to_string(i)}, {"subjectType", "OVERLAY"}, {"subjectUid", "m" + std::to_string(i)},
                    {"state", "PROPOSED"}, {"reasoning", "Re-read from revision C of the drawing."},
                    {"directLineItemIds", Json::array({a})}, {"indirectLineItemIds", Json::array({b})},
                    {"sources", Json::array({Json{{"documentType", "PDF_PAGE"}, {"documentUid", "d1"}, {"locator", "A-10" + std::to_string(i % 9)}}})}};
        switch (i % 3) {
            case 0: change["field"] = "label"; change["proposedValue"] = "\"Wall " + std::to_string(i) + "\""; change["beforeValue"] = "\"W\""; break;
            case 1: change["field"] = "lineItems"; change["proposedValue"] = "[\"" + a + "\",\"" + b + "\"]"; change["beforeValue"] = "[]"; break;
            default: change["field"] = "quantity"; change["proposedValue"] = "14.5"; change["beforeValue"] = "12"; change["unit"] = "m2";
        }
        out.push_back(std::move(change));
    }
    return out;
}

void BM_FirstFrameOf500StagedChanges(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
    backend.on("GET", "/go-api/pm/projects/a1/proposals", Reply::json(200, pool()));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("bench");
    engine::initializeGlobalProviderContainer(container);
    auto root = std::make_unique<engine::ListenerScope>(*container);
    std::vector<engine::Subscription> keep;
    keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
    keep.push_back(container->listen(quillory::overlayPoolProvider("a1"), [](const auto&) {}));
    testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                      std::chrono::seconds(60));
    const auto loaded = testing_support::runUntilComplete(container->read(quillory::overlayPoolProvider("a1").future()),
                                                          std::chrono::seconds(60));
    if (loaded.size() != kChanges) {
        state.SkipWithError("the pool did not load");
        return;
    }

    Gtk::Window window;
    window.set_default_size(720, 900);
    window.show();
    drain();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* panel = Gtk::manage(new quillory::OverlayPoolPanel(root->ref(), "a1", {}));
        std::optional<Clock::time_point> drawn;
        panel->signal_draw().connect(
            [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
                if (!drawn) drawn = Clock::now();
                return false;
            },
            true);
        window.add(*panel);
        panel->show_all();
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
        state.counters["cards"] = static_cast<double>(panel->builtCardCount());
        window.remove();
        delete panel;
        drain();
    }
    window.hide();
    drain();
    keep.clear();
    root.reset();
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    drain();
}

BENCHMARK(BM_FirstFrameOf500StagedChanges)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The line-item details view of an item with 200 measurement references on 20
// pages, 50 citations and a compiled document, over a loopback backend:
// opened to its first paint with the fresh copy in (goal 100 ms), and the
// hover moved from one measurement row to another, repainting the preview
// figure (goal 16 ms, one frame).
//
//   taskset -c 0,1 xvfb-run -a build-rel/bench/line_item_details_view_bench --benchmark_repetitions=5

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"
#include "app/screens/assessments/widgets/line_item_details/measurement_preview_figure.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/services/providers/markdown_object_reference_provider.h"
#include "bench/bench_goal.h"
#include "engine/async/listenable.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/remote_ui_compiler.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/widgets/currency_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

const char* const kDocument = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
  "args": {"children": [{"$": "widget", "name": "Text", "args": {"text": {"$": "data", "path": ["lineItem", "identity", "name"]}}},
    {"$": "widget", "name": "Text", "args": {"text": "Authored details of the partition lining."}}]}}}})";

Json item() {
    Json measurements = Json::array();
    for (int i = 0; i < 200; ++i) {
        const int page = 1 + i % 20;
        const std::string id = "mk" + std::to_string(i);
        measurements.push_back(Json::object(
            {{"id", "r" + std::to_string(i)},
             {"label", "Wall run " + std::to_string(i)},
             {"value", 2.5 + i},
             {"unit", "m2"},
             {"sourceAnchors",
              Json::array({Json::object({{"id", id},
                                         {"identityKey", id},
                                         {"kind", "pdf_annotation"},
                                         {"annotationId", id},
                                         {"fileId", "f1"},
                                         {"pageId", "pg" + std::to_string(page)},
                                         {"pageNumber", page},
                                         {"layer", i % 3 ? "Walls" : "Partitions"},
                                         {"colour", "#3366cc"},
                                         {"normalizedBounds", Json::array({0.1, 0.1, 0.3, 0.3})}})})}}));
    }
    Json citations = Json::array();
    for (int i = 0; i < 50; ++i) {
        citations.push_back(Json::object({{"id", "c" + std::to_string(i)},
                                          {"label", "Source " + std::to_string(i)},
                                          {"fileId", "f1"},
                                          {"pageNumber", 1 + i % 20}}));
    }
    return Json::object(
        {{"id", "li1"},
         {"name", "Plasterboard lining"},
         {"lineItemType", "MATERIAL"},
         {"quantity", 52.4},
         {"unit", "m2"},
         {"unitPrice", 14.2},
         {"measurements", measurements},
         {"citations", citations},
         {"details", testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"}).toJson()}});
}

struct Bench {
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    Json json = item();

    Bench() {
        backend.on("GET", "/go-api/line-items/li1", Reply::json(200, json));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                quillory::uiPreferencesControllerProvider.overrideWith(
                    [] { return std::make_shared<LoadedPreferences>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    ~Bench() {
        scope.reset();
        drain();
        container->dispose();
    }

    quillory::LineItemDetailsViewInputs inputs() {
        quillory::LineItemDetailsViewInputs in;
        in.lineItem = vondi::LineItem::fromJson(json);
        in.assessmentId = "a1";
        in.onUpdate = [](std::map<std::string, Json>) {};
        return in;
    }
};

vondi::MeasurementJumpActionPtr noJump() {
    return std::make_shared<const vondi::MeasurementJumpAction>(
        [](const vondi::MeasurementRef&, const std::set<std::string>&) {});
}

void BM_OpenToFirstPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Bench bench;
    Gtk::OffscreenWindow window;
    window.set_size_request(520, 900);
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    vondi::CurrencyScope::provide(*holder, vondi::CurrencyFormat{std::nullopt, "$"});
    window.add(*holder);
    window.show_all();
    drain();
    for (auto _ : state) {
        // Each iteration fetches the item afresh.
        bench.scope->ref().invalidate(quillory::lineItemByUidProvider("li1"));
        auto* view = Gtk::manage(new quillory::LineItemDetailsView(bench.scope->ref(), bench.inputs()));
        auto* scoped = Gtk::manage(new vondi::LineItemMeasurementJumpScope(view, noJump()));
        holder->pack_start(*scoped, true, true);
        scoped->show_all();
        testing_support::pumpUntil([&] { return view->takeoffDetail() != nullptr; }, std::chrono::seconds(10));
        drain();
        benchmark::DoNotOptimize(window.get_pixbuf());
        state.PauseTiming();
        holder->remove(*scoped);
        delete scoped;
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoverRepaintsTheFigure(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Bench bench;
    Gtk::OffscreenWindow window;
    window.set_size_request(520, 900);
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    vondi::CurrencyScope::provide(*holder, vondi::CurrencyFormat{std::nullopt, "$"});
    window.add(*holder);
    auto* view = Gtk::manage(new quillory::LineItemDetailsView(bench.scope->ref(), bench.inputs()));
    holder->pack_start(*Gtk::manage(new vondi::LineItemMeasurementJumpScope(view, noJump())), true, true);
    window.show_all();
    testing_support::pumpUntil([&] { return view->takeoffDetail() != nullptr; }, std::chrono::seconds(10));
    testing_support::pumpUntil([&] { return testing_support::findByType<quillory::MeasurementPreviewFigure>(*view); },
                               std::chrono::seconds(5));
    drain();
    auto* figure = testing_support::findByType<quillory::MeasurementPreviewFigure>(*view);
    if (!figure) {
        state.SkipWithError("no preview figure");
        return;
    }
    // Two rows whose marks share the first page, then back: the figure repaints, the rest stays.
    int n = 0;
    for (auto _ : state) {
        view->focusedMarkId().setValue(std::string(n++ % 2 ? "mk0" : "mk20"));
        drain();
        benchmark::DoNotOptimize(window.get_pixbuf());
    }
    state.counters["figure_builds"] = figure->builds();
}
BENCHMARK(BM_HoverRepaintsTheFigure)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

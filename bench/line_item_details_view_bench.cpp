// The line-item details view of an item with 200 measurement references on 20
// pages, 50 citations and a compiled document, over a loopback backend:
// opened to its first paint with the fresh copy in (goal 100 ms; the time is
// split into building with the replies drained, the wait for the fresh copy
// and the paint; an empty item is measured beside it), and the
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

// Measures how long LineItemDetailsView takes to appear and to answer a hover, without a window on
// screen. Bench serves one generated item over loopback and gives the view its listener scope and
// inputs; both benchmarks pack a view into an offscreen window and pump the GTK loop until the
// fetched copy has arrived. The first builds and deletes a view in each iteration, the second
// keeps one view and changes only the focused mark. Bench has to be created before the window, so
// that the view is gone before the scope it listens through.
class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

// iteration(false) handles what is ready and never blocks, so this returns as soon as the queue is
// empty. A reply still on its way is not waited for; that takes pumpUntil.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

const char* const kDocument = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
  "args": {"children": [{"$": "widget", "name": "Text", "args": {"text": {"$": "data", "path": ["lineItem", "identity", "name"]}}},
    {"$": "widget", "name": "Text", "args": {"text": "Authored details of the partition lining."}}]}}}})";

// The mark's id doubles as identityKey and annotationId, which lets the hover benchmark name a
// mark as "mk0". Zero marks or cites leave an empty array, and doc false leaves a default Json in
// details, which gives the plain item used for comparison.
Json item(int marks = 200, int cites = 50, bool doc = true) {
    Json measurements = Json::array();
    for (int i = 0; i < marks; ++i) {
        // Pages run from 1 to 20 and repeat: i = 0 and i = 20 both give page 1 and i = 19 gives
        // page 20, so 200 marks put ten on each page.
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
    for (int i = 0; i < cites; ++i) {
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
         {"details", doc ? testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"}).toJson() : Json()}});
}

struct Bench {
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    Json json;

    // The leading :: is needed because the parameter is already in scope in its own default
    // argument and would hide the function item.
    explicit Bench(Json item = ::item()) : json(std::move(item)) {
        backend.on("GET", "/go-api/line-items/li1", Reply::json(200, json));
        vondi::Config::resetForTesting();
        // auto takes a copy, so the new URL counts only once setDeploymentSettings has put it
        // back; the other settings keep the values they have after the reset.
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
    // The scope refers to *container, so it goes first; the drain then runs what is still queued
    // while the container is usable, and only after that is the container disposed.
    ~Bench() {
        scope.reset();
        drain();
        container->dispose();
    }

    quillory::LineItemDetailsViewInputs inputs() {
        quillory::LineItemDetailsViewInputs in;
        // Parsed anew at every call, so in the opening benchmark turning the JSON into a LineItem
        // is part of build_ms.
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
    Bench bench(item(state.range(0), state.range(1), state.range(2)));
    Gtk::OffscreenWindow window;
    window.set_size_request(520, 900);
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    vondi::CurrencyScope::provide(*holder, vondi::CurrencyFormat{std::nullopt, "$"});
    window.add(*holder);
    window.show_all();
    drain();
    double buildMs = 0, loadMs = 0, paintMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Each iteration fetches the item afresh.
        bench.scope->ref().invalidate(quillory::lineItemByUidProvider("li1"));
        auto* view = Gtk::manage(new quillory::LineItemDetailsView(bench.scope->ref(), bench.inputs()));
        auto* scoped = Gtk::manage(new vondi::LineItemMeasurementJumpScope(view, noJump()));
        holder->pack_start(*scoped, true, true);
        scoped->show_all();
        // Handles what show_all queued, which ends the build share; a reply that happens to arrive
        // by now is counted here as well.
        drain();
        const auto t1 = std::chrono::steady_clock::now();
        // A non-null takeoffDetail is taken as the sign that the fetched item has reached the
        // view. The loop is pumped for at most ten seconds.
        testing_support::pumpUntil([&] { return view->takeoffDetail() != nullptr; }, std::chrono::seconds(10));
        // The arrival may queue more layout and drawing; running it here counts it as loading and
        // keeps it out of paint_ms.
        drain();
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(window.get_pixbuf());
        const auto t3 = std::chrono::steady_clock::now();
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        loadMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        paintMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        state.PauseTiming();
        // Taking the old view out and deleting it with the clock stopped keeps teardown out of the
        // times and leaves the holder empty; otherwise views would pile up and share its height.
        holder->remove(*scoped);
        delete scoped;
        drain();
        state.ResumeTiming();
    }
    // kAvgIterations divides the sum by the number of iterations: 300 ms gathered over 10
    // iterations is reported as 30.
    state.counters["build_ms"] = benchmark::Counter(buildMs, benchmark::Counter::kAvgIterations);
    state.counters["load_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}
// Wall-clock time is used because waiting for the loopback reply costs the main thread hardly any
// CPU time.
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()
    // The item as asked for, then an item with no marks, citations or document as a yardstick.
    ->Args({200, 50, 1})
    ->Args({0, 0, 0});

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
        // n = 0 selects mk20, n = 1 mk0 and n = 2 mk20 again, so each pass differs from the one
        // before and is a real change. Both are on page 1, as 1 + 20 % 20 = 1.
        view->focusedMarkId().setValue(std::string(n++ % 2 ? "mk0" : "mk20"));
        drain();
        benchmark::DoNotOptimize(window.get_pixbuf());
    }
    // Read through the pointer found before the loop, so the figure must remain the same widget
    // through all the hovers.
    state.counters["figure_builds"] = figure->builds();
}
BENCHMARK(BM_HoverRepaintsTheFigure)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// gtk_init_check takes GTK's own options out of argv before the benchmark library parses the rest.
// init_gtkmm_internals is called by hand because no Gtk::Main object, which would do it, is
// created.
int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

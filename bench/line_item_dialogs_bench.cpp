// The line-item dialogs as a host opens them over a loopback backend whose
// cost-code reply is ready: timed from show() to the dialog's first painted
// frame, and from one keystroke in the add dialog's unit price to the
// preview repainted. Goals on one core: opening under 100 ms, a keystroke
// under 16 ms.
//
//   xvfb-run -a build/bench/line_item_dialogs_bench

#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/settings/api/cost_codes_api.h"
#include "vondi_common/widgets/currency_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

// Times the add and edit dialogs in a shown GTK window, up to the draw of the widget under test.
// Host starts the backend, loads the cost codes and builds the window with its overlay layer and
// page; a benchmark then shows a dialog from that page, finds it by widget name and runs the loop
// in untilPainted. The opening benchmarks close each dialog through the layer with the clock
// stopped, while the keystroke benchmark leaves one open throughout. drain handles ready events
// without blocking, so it waits for nothing that is not yet queued.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the loop until widget has drawn once since armed.
void untilPainted(Gtk::Widget& widget) {
    // The handler holds a reference to this local, so it must be disconnected before the function
    // returns.
    bool painted = false;
    // Connected ahead of the default handler, and returning false lets the drawing go on. The flag
    // is thus set as the draw starts, but the loop looks at it only when the iteration is over.
    auto connection = widget.signal_draw().connect(
        [&painted](const Cairo::RefPtr<Cairo::Context>&) {
            painted = true;
            return false;
        },
        false);
    // The loop below blocks for events, so a draw has to be asked for; an unchanged widget might
    // otherwise never be drawn. The widget must be on screen, as a hidden one gets no draw signal.
    widget.queue_draw();
    while (!painted) Gtk::Main::iteration(true);
    connection.disconnect();
}

struct Host {
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    // Declared after the scope, container and backend and so destroyed before them, which takes
    // down any dialog still open while the objects it uses exist.
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* page = nullptr;

    Host() {
        Json codes = Json::array();
        for (int i = 0; i < 200; ++i) {
            codes.push_back(Json::object({{"id", "cc" + std::to_string(i)}, {"code", std::to_string(100 + i)},
                                          {"costType", "LABOUR"}, {"description", "Cost code " + std::to_string(i)}}));
        }
        backend.on("GET", "/go-api/cost-codes", Reply::json(200, Json::object({{"costCodes", codes}, {"total", 200}})));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(
                std::make_shared<vondi::HttpClientWrapper>(token, token))}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The reply is ready before the dialogs open: the provider and one page are warm.
        auto api = testing_support::runUntilComplete(container->read(vondi::costCodesApiProvider.future()));
        testing_support::runUntilComplete(api->list(true, 500));
        window.set_default_size(1280, 800);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        page = Gtk::manage(new Gtk::Box());
        vondi::CurrencyScope::provide(*page, vondi::CurrencyFormat{std::nullopt, "$"});
        layer->setContent(*page);
        window.add(*layer);
        window.show_all();
        drain();
    }
    // The widget must already be in the window's tree: the opening benchmarks ask right after
    // show(), with no turn of the loop between. The name is looked up anew each time because every
    // opening shows another dialog.
    Gtk::Widget& dialog(const char* name) { return *testing_support::findByName(window, name); }
};

// The 20 children cost 10 to 29, 390 in all. The same kind of group serves as the parent in the
// add dialog and as the edited item in the edit dialog.
vondi::LineItemPtr group() {
    Json children = Json::array();
    for (int i = 0; i < 20; ++i) {
        children.push_back(Json::object({{"id", "c" + std::to_string(i)}, {"lineItemType", "MATERIAL"}, {"cost", 10 + i}}));
    }
    return vondi::LineItem::fromJson(Json::object({{"id", "g1"}, {"name", "Wall framing"}, {"lineItemType", "GROUP"},
                                                   {"margin", 0.2}, {"childLineItems", children}}));
}

void BM_AddDialogOpenToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    auto parent = group();
    for (auto _ : state) {
        quillory::AddLineItemDialog::show(*host.page, host.scope->ref(),
                                          {.onAdd = [](vondi::LineItemPtr) {}, .parentLineItem = parent});
        untilPainted(host.dialog("add_line_item_dialog"));
        state.PauseTiming();
        host.layer->closeTop();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddDialogOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_EditDialogOpenToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    auto item = group();
    for (auto _ : state) {
        quillory::EditLineItemDialog::show(
            *host.page, host.scope->ref(),
            {.lineItem = item, .onSave = [](vondi::LineItemPtr, Json) { return engine::makeReadyFuture(); }});
        untilPainted(host.dialog("edit_line_item_dialog"));
        state.PauseTiming();
        host.layer->closeTop();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditDialogOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_AddDialogKeystrokeToPreview(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    quillory::AddLineItemDialog::show(*host.page, host.scope->ref(),
                                      {.onAdd = [](vondi::LineItemPtr) {}, .parentLineItem = group()});
    drain();
    // Both references are taken once and stay good because this dialog is not closed in the loop.
    // The cast throws std::bad_cast if the named widget is no Gtk::Entry.
    auto& price = dynamic_cast<Gtk::Entry&>(*testing_support::findByName(host.window, "add_item_unit_price"));
    auto& preview = *testing_support::findByName(host.window, "add_item_preview");
    int i = 0;
    for (auto _ : state) {
        // Runs through 10 to 59 and starts over: i = 49 gives 59, i = 50 gives 10. Neighbouring
        // values always differ, so each pass changes the text.
        price.set_text(std::to_string(10 + (i++ % 50)));
        untilPainted(preview);
    }
}
BENCHMARK(BM_AddDialogKeystrokeToPreview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

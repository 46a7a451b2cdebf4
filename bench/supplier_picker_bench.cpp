// The supplier picker over one page of 100 suppliers and subcontractors (a
// dozen ranked, with and without a scope; companies, legal names, e-mails),
// the page already read. Goals: opening to the first painted frame (the first
// screenful of rows; the rest follow a frame later) under 100 ms; a search
// keystroke's filter over the whole page to its frame under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 13,14 build-rel/bench/supplier_picker_bench --benchmark_repetitions=5

#include "app/widgets/shared/supplier_picker_dialog.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/crm/contacts_controller.h"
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
using quillory::bench::painted;
using quillory::bench::workSeconds;
using Clock = std::chrono::steady_clock;

// Runs the main loop without blocking until nothing is queued, so it returns at once on an idle
// loop.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Builds the same 100 contacts on each run, with the optional fields spread by different
// remainders so that rows vary. Contact 8, for example, is "Paint Merchants 8", a supplier with an
// e-mail, the legal name "Paint Holdings 8 Limited", rank 2 and the scope Paint and Flashings, but
// no company name.
Json contactPage() {
    const char* kinds[] = {"Roofing", "Timber", "Steel", "Paint", "Glass"};
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        Json c = Json::object({{"uid", "sp-" + n}, {"displayName", std::string(kinds[i % 5]) + " Merchants " + n},
                               {"stage", "LEAD"}, {"status", "NEW"}, {"createdAt", "2026-01-05T09:00:00Z"},
                               {"updatedAt", "2026-01-05T09:00:00Z"},
                               {"category", i % 4 == 3 ? "SUBCONTRACTOR" : "SUPPLIER"}});
        // The remainder 4 is also the index of "Glass", so the twenty Glass contacts are the ones
        // without an e-mail.
        if (i % 5 != 4) c["email"] = "sales" + n + "@merchants.example";
        if (i % 3 == 0) c["companyName"] = std::string(kinds[i % 5]) + " Group Ltd";
        if (i % 7 == 1) c["legalName"] = std::string(kinds[i % 5]) + " Holdings " + n + " Limited";
        // Contacts 0, 8, up to 96 get ranks 1 to 13. Multiples of 16 have an empty scope, the
        // others two entries. sp-0 thus holds rank 1 and sp-99 has no rank, which the row lookups
        // in the benchmarks rely on.
        if (i % 8 == 0) {
            c["supplierPreferenceRank"] = 1 + i / 8;
            c["supplierPreferenceScope"] = i % 16 == 0 ? Json::array() : Json::array({kinds[i % 5], "Flashings"});
        }
        items.push_back(c);
    }
    // The total equals the limit and the number of items, so the reply describes one full page
    // with nothing after it.
    return Json::object({{"items", items}, {"total", 100}, {"offset", 0}, {"limit", 100}});
}

// The constructor's listen and read both take their filters from here, so they ask for the same
// contacts query.
vondi::ContactsFilters pickerFilters() {
    vondi::ContactsFilters filters;
    filters.categories = {"SUPPLIER", "SUBCONTRACTOR"};
    return filters;
}

// A signed-in container over a loopback backend with the page already read.
struct Host {
    // Declared first and so destroyed last: the server outlives the container and the window that
    // may still use it.
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* content = nullptr;
    bool ready = false;

    // The order matters: the route and the address are in place before the client is made and the
    // first request goes out, and the page is read before a window exists, so loading is in no
    // timing.
    Host() {
        backend.on("GET", "/go-api/marketing/contacts", Reply::json(200, contactPage()));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // Both token callbacks return a future that is already complete, so a request never waits
        // for a sign-in.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // Held in keep until the destructor, so the query has a listener between two openings of
        // the dialog as well.
        keep.push_back(container->listen(vondi::contactsProvider(pickerFilters()), [](const auto&) {}));
        const auto page = testing_support::runUntilComplete(
            container->read(vondi::contactsProvider(pickerFilters()).future()), std::chrono::seconds(60));
        ready = page.items.size() == 100;

        window.set_default_size(1400, 1000);
        // The nesting is window, toasts, layer, content. The widgets are managed, so the window's
        // tree owns them and layer and content are plain pointers into it.
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*content);
        toasts->setContent(*layer);
        window.add(*toasts);
        window.show_all();
        drain();
    }
    // Takes things down from the outside in: the window, the subscriptions, the scope, the global
    // pointer, and the container last, so nothing still listens to it when it is disposed.
    ~Host() {
        window.hide();
        drain();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(window, name); }
    // Looks the dialog up right after show, with no main-loop turn between, so a dialog not yet
    // built gives null and the caller has to check.
    Gtk::Widget* open() {
        engine::unawaited(quillory::SupplierPickerDialog::show(
            *content, root->ref(), {.currentSupplierId = std::string("sp-17"), .title = "Assign merchant"}));
        return find("supplier_picker");
    }
    void closeDialogs() {
        while (layer->openDialogs() > 0) layer->closeTop();
        drain();
    }
};

void BM_PickerFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the page did not load");
        return;
    }
    double allMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Checked before the paint, so an empty dialog ends the run instead of being timed as a
        // fast one.
        Gtk::Widget* picker = host.open();
        // The first screenful of rows (the best ranked first) comes with the first frame.
        if (!picker || !host.find("supplier-picker-contact-sp-0")) {
            state.SkipWithError("no contact rows");
            return;
        }
        const Clock::time_point first = painted(*picker);
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        // The rest of the page, built once the first frame is painted, in the next one.
        Clock::time_point all = painted(*picker);
        while (!host.find("supplier-picker-contact-sp-99")) all = painted(*picker);
        // Counted from the same start as the first frame, so all_rows_ms includes that frame and
        // is not the extra time after it.
        allMs += std::chrono::duration<double, std::milli>(all - start).count();
        host.closeDialogs();
    }
    state.counters["all_rows_ms"] = allMs / static_cast<double>(state.iterations());
}

void BM_SearchKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the page did not load");
        return;
    }
    // One dialog serves all the keystrokes. Waiting for the last row, sp-99, makes each filter run
    // over the whole page.
    Gtk::Widget* picker = host.open();
    while (!host.find("supplier-picker-contact-sp-99")) painted(*picker);
    drain();
    auto* search = dynamic_cast<Gtk::Entry*>(host.find("supplier-picker-search"));
    if (!search) {
        state.SkipWithError("no search box");
        return;
    }
    // One more letter, then fewer: rows hide and come back.
    const char* texts[] = {"ro", "roo", "r", "", "merchants 4", "zz"};
    std::size_t next = 0;
    for (auto _ : state) {
        // Neighbouring texts differ, also where "zz" wraps round to "ro", so each call really
        // changes the entry. The 60 iterations make ten full rounds.
        const char* text = texts[next++ % 6];
        state.SetIterationTime(workSeconds(*picker, [&] { search->set_text(text); }));
    }
    host.closeDialogs();
}

BENCHMARK(BM_PickerFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argv first, and the benchmark library then reads what is
    // left. As GTK is started through its C call, the gtkmm wrappers need the separate call below.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

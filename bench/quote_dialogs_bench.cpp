// The add-contractor dialog over one CRM page of 100 contacts (e-mails, tags,
// companies) and the attachment picker over 600 photos and 150 files.
// Goals: the add dialog from opening to its first painted frame under 100 ms
// (the rows beyond the first screenful follow in later frames),
// a search keystroke to its frame under 16 ms; the picker to its first frame
// (tiles in view built) under 150 ms, a tick to its frame under 8 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/quote_dialogs_bench --benchmark_repetitions=5

#include "app/screens/quotes/add_contractor_dialog.h"
#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "app/services/providers/assessment_files_providers.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/crm/contacts_providers.h"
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

// Handles pending events without blocking. Used after set-up and after closing dialogs so that
// leftovers do not run inside the next measurement.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Varies the contacts in a cycle of four so that rows differ in content: contact 0 has a company
// and two tags, 1 has one tag and no company, 2 has a company and two tags, 3 has neither. The
// total equals the number of items, so this one page is the whole list.
Json contactPage() {
    const char* tags[][2] = {{"roofing", "preferred"}, {"plumbing", nullptr}, {"hvac", "insurance panel"}, {nullptr, nullptr}};
    Json items = Json::array();
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        Json c = Json::object({{"uid", "ct-" + n}, {"displayName", "Contractor number " + n}, {"stage", "LEAD"},
                               {"status", "NEW"}, {"createdAt", "2026-01-05T09:00:00Z"},
                               {"updatedAt", "2026-01-05T09:00:00Z"}, {"email", "office" + n + "@trades.example"}});
        if (i % 2 == 0) c["companyName"] = "Trade Co " + n;
        Json t = Json::array();
        // A null entry pads the fixed two-column table and is skipped, so a contact without tags
        // gets an empty array rather than a null value.
        for (const char* tag : tags[i % 4]) {
            if (tag) t.push_back(tag);
        }
        c["tags"] = t;
        items.push_back(c);
    }
    return Json::object({{"items", items}, {"total", 100}, {"offset", 0}, {"limit", 100}});
}

// The ids made here are relied on further down: the picker is opened with file-3, img-1 and img-2,
// and the tick benchmark looks for the tile of img-4.
Json filesPage() {
    Json images = Json::array();
    for (int i = 0; i < 600; ++i) {
        images.push_back(Json::object({{"id", "img-" + std::to_string(i)}, {"name", "Photo " + std::to_string(i) + ".jpg"},
                                       {"location", "North elevation"}}));
    }
    Json files = Json::array();
    for (int i = 0; i < 150; ++i) {
        files.push_back(Json::object({{"id", "file-" + std::to_string(i)}, {"name", "Drawing " + std::to_string(i) + ".pdf"},
                                      {"path", "/plans/Drawing " + std::to_string(i) + ".pdf"}, {"status", "SUCCEEDED"}}));
    }
    return Json::object({{"images", images}, {"files", files}});
}

// A signed-in container over a loopback backend with both lists already read.
struct Host {
    // Declared first so that it is destroyed last, after the container whose HTTP client sends
    // requests to it.
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
    Gtk::Window window;
    // Set in the constructor and managed by the widget tree under the window, as is the content
    // box, so neither is deleted here.
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* content = nullptr;
    // True only if both lists arrived in full. Every benchmark checks it first, because dialogs
    // over empty lists would look fast.
    bool ready = false;

    // The order matters: the routes are registered and the configuration is pointed at the backend
    // before the first provider is read, since that read sends the requests. The widgets come
    // last, when the data is already there.
    Host() {
        backend.on("GET", "/go-api/marketing/contacts", Reply::json(200, contactPage()));
        backend.on("GET", "/go-api/assessments/a1/files", Reply::json(200, filesPage()));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // Returns a future that is already complete, so a request never waits for a token. The
        // same function fills both token arguments of the client.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // The two subscriptions with empty callbacks keep the lists listened to for the host's
        // whole life. The filter value and the assessment id are the same as in the reads below,
        // so both refer to the same provider entries.
        keep.push_back(container->listen(vondi::contactsProvider(vondi::ContactsFilters{}), [](const auto&) {}));
        keep.push_back(container->listen(quillory::assessmentFilesProvider("a1"), [](const auto&) {}));
        // Runs the main loop until the reply is in, which keeps the loading out of what the
        // benchmarks time.
        const auto page = testing_support::runUntilComplete(
            container->read(vondi::contactsProvider(vondi::ContactsFilters{}).future()), std::chrono::seconds(60));
        const auto files = testing_support::runUntilComplete(
            container->read(quillory::assessmentFilesProvider("a1").future()), std::chrono::seconds(60));
        ready = page.items.size() == 100 && files.images.size() == 600 && files.files.size() == 150;

        window.set_default_size(1200, 900);
        // The widgets nest as window, toast layer, overlay layer, content. The dialogs are opened
        // from the content box and closed through the overlay layer.
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*content);
        toasts->setContent(*layer);
        window.add(*toasts);
        window.show_all();
        // Gets the empty window laid out and painted now, so that the first dialog is not charged
        // for it.
        drain();
    }
    // Undoes the constructor from the outside in: the window is hidden, the subscriptions and the
    // scope are dropped while the container still works, and only then is the container disposed.
    // The last drain runs what the disposal queued.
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
    // Closes from the top until no dialog is open, then drains, so each iteration starts from the
    // same bare window.
    void closeDialogs() {
        while (layer->openDialogs() > 0) layer->closeTop();
        drain();
    }
};

// The future that show returns is for the dialog's outcome, which nobody here waits for. The
// lookup follows at once, without running the loop, so it finds the dialog only if show has
// already put it in the tree.
Gtk::Widget* openAdd(Host& host) {
    engine::unawaited(quillory::AddContractorDialog::show(*host.content, host.root->ref(), "a1", "qr1"));
    return host.find("add-contractor-dialog");
}

// The time is set by hand from just before opening to the moment painted returns for the frame, so
// closing the dialog between iterations costs nothing in the result.
void BM_AddDialogFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the lists did not load");
        return;
    }
    double built = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Gtk::Widget* dialog = openAdd(host);
        // Summed over the iterations and divided by their number at the end, which gives the
        // average share spent before layout and paint.
        built += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The first contact's row must exist before any frame has run; without it the time would
        // be that of a dialog with no list.
        if (!dialog || !host.find("add-contractor-contact-ct-0")) state.SkipWithError("no contact rows");
        state.SetIterationTime(std::chrono::duration<double>(painted(*dialog) - start).count());
        host.closeDialogs();
    }
    // Of which building the widgets, before the frame's layout and paint.
    state.counters["built_ms"] = built / static_cast<double>(state.iterations());
}

// One dialog serves all iterations, so only the reaction to a changed search text is timed, not
// the opening.
void BM_SearchKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the lists did not load");
        return;
    }
    Gtk::Widget* dialog = openAdd(host);
    // Every row built: the rest come a batch a frame after the first.
    while (!host.find("add-contractor-contact-ct-99")) painted(*dialog);
    // Clears what the last batch of rows left pending, or the first keystroke would pay for it.
    drain();
    auto* search = dynamic_cast<Gtk::Entry*>(host.find("add-contractor-search"));
    // One more letter, then one fewer: rows hide and come back.
    const char* texts[] = {"tra", "trad", "tr", "t", "", "roofing"};
    std::size_t next = 0;
    for (auto _ : state) {
        // Cycles through the six texts, so the 60 iterations use each one ten times. Neighbours
        // differ, also where roofing wraps round to tra, so every step really changes the entry.
        // The divisor has to stay equal to the length of the array.
        const char* text = texts[next++ % 6];
        state.SetIterationTime(workSeconds(*dialog, [&] { search->set_text(text); }));
    }
    host.closeDialogs();
}

// Opens with one file id and two image ids passed in, so the picker does not start from an empty
// choice. As with the add dialog, the result is not awaited and the lookup happens before any loop
// iteration.
Gtk::Widget* openPicker(Host& host) {
    engine::unawaited(quillory::QuoteAttachmentPickerDialog::show(*host.content, host.root->ref(), "a1",
                                                                 {"file-3"}, {"img-1", "img-2"}));
    return host.find("quote-attachment-picker");
}

void BM_PickerFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the lists did not load");
        return;
    }
    double built = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Gtk::Widget* picker = openPicker(host);
        auto* list = dynamic_cast<engine::ui::VirtualList*>(host.find("quote-attachment-list"));
        // A first paint may come before the virtual list has built anything. The end time is
        // therefore moved on with each further frame until the list has rows, and that last frame
        // is the one reported.
        Clock::time_point at = painted(*picker);
        // The tiles in view come with the list's first frame.
        while (list && list->builtCount() == 0) at = painted(*list);
        state.SetIterationTime(std::chrono::duration<double>(at - start).count());
        // Overwritten each time, so the counter shows the last iteration's rows and not an
        // average.
        built = list ? static_cast<double>(list->builtCount()) : 0;
        host.closeDialogs();
    }
    state.counters["rows_built"] = built;
}

void BM_PickerTick(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the lists did not load");
        return;
    }
    Gtk::Widget* picker = openPicker(host);
    auto* list = dynamic_cast<engine::ui::VirtualList*>(host.find("quote-attachment-list"));
    painted(*picker);
    while (list && list->builtCount() == 0) painted(*list);
    drain();
    // The virtual list builds only what is in view, so the tile can be found only if the window is
    // tall enough to show it. The image is not one of those the picker was opened with.
    auto* tile = dynamic_cast<Gtk::CheckButton*>(host.find("quote-attachment-image-img-4"));
    if (!tile) {
        state.SkipWithError("no tile in view");
        return;
    }
    for (auto _ : state) {
        // Each iteration inverts the current state, so every one is a real change; after the 60
        // iterations the tile is back where it began.
        state.SetIterationTime(workSeconds(*picker, [&] { tile->set_active(!tile->get_active()); }));
    }
    host.closeDialogs();
}

// UseManualTime makes the values given to SetIterationTime the only ones that count. The iteration
// counts are fixed because each iteration also opens, closes or drains off the clock, which the
// library would not see when choosing a count itself.
BENCHMARK(BM_AddDialogFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_PickerFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PickerTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace

// gtk_init ends the process itself when there is no display, so nothing is checked here. It must
// come before gtkmm's tables are set up and before any benchmark creates a Host.
int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The memory tab of an assessment with 2,000 memories (as run-fakes seeds
// asm-tender). Goals: from building the tab over the loaded list to its first
// painted frame under 200 ms; saving an edit reads that scope's list once
// (counter list_reads_per_save) and nothing else; its time, from Save to the
// refreshed list, is reported.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/memory_tab_bench --benchmark_repetitions=5

#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "app/screens/memory/memory_edit_route.h"
#include "app/screens/memory/memory_tab.h"
#include "app/services/providers/memory_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/memory/widgets/memory_tab_view.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Times an assessment's memory tab against a fake backend: once for building and painting it, once
// for a save made through its editor. Host seeds the backend, points the configuration at it and
// loads the list into a provider container; Window supplies the layers in which the screens are
// shown. Both benchmarks call load() first and stop if it fails, then build their widgets from the
// ref of host.root. The backend's handlers and the save loop share Host::byId, which is how the
// loop sees that an edit has arrived.
constexpr int kMemories = 2000;
// Has to name the scope and assessment that newTab passes, so that the tab opens on the list
// load() has fetched.
const quillory::MemoryKey kTender{.assessmentId = "asm-tender", .scope = vondi::MemoryScope::assessment};

// Runs pending events, including those that handlers queue meanwhile, and returns without waiting
// for new ones.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

Json memoryJson(int i) {
    return Json::object({{"id", "mem-td-" + std::to_string(i)},
                         {"name", i == 0 ? std::string("QUILLORY") : "Tender note " + std::to_string(i)},
                         {"content", "Clause " + std::to_string(i % 40) + " of the tender schedule."},
                         {"origin", i % 3 ? "AGENT" : "HUMAN"},
                         {"tags", Json::array({"clause", "tender"})},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00Z"}});
}

// The backend's handlers capture this, so a Host has to stay at the address where load() ran. Both
// benchmarks declare it before their Window: locals are destroyed in reverse order, so the widgets
// are gone before root and container are.
struct Host {
    testing_support::FakeBackend backend;
    std::map<std::string, Json> byId;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    // Returns true only if the provider delivered exactly kMemories entries. The routes and the
    // base URL are set before the provider is first listened to, because that is when requests for
    // the list can begin.
    bool load() {
        for (int i = 0; i < kMemories; ++i) byId["mem-td-" + std::to_string(i)] = memoryJson(i);
        backend.on("GET", "/go-api/companies", Reply::json(200, Json::object({{"userRoles", Json::array()}})));
        backend.on("GET", "/go-api/memories/review",
                   Reply::json(200, Json::object({{"memories", Json::array()}})));
        backend.on("GET", "/go-api/memories", [this](const LoggedRequest&) {
            Json list = Json::array();
            // Walks the indexes rather than the map, whose string order would put mem-td-10 before
            // mem-td-2.
            for (int i = 0; i < kMemories; ++i) list.push_back(byId["mem-td-" + std::to_string(i)]);
            return Reply::json(200, Json::object({{"memories", list}}));
        });
        backend.on("GET", "/go-api/memories/:id",
                   [this](const LoggedRequest& r) { return Reply::json(200, byId.at(r.params.at("id"))); });
        backend.on("PUT", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            const Json body = Json::parse(r.body);
            // Only the content is stored, and the reply carries no memory, so the new text gets
            // back to a client through a later GET.
            byId.at(r.params.at("id"))["content"] = body["content"];
            return Reply::json(200, Json::object({{"ok", true}}));
        });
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
        root = std::make_unique<engine::ListenerScope>(*container);
        // The subscription is held until ~Host; the read below waits up to 60 seconds for the list
        // of that provider.
        keep.push_back(container->listen(quillory::memoriesProvider(kTender), [](const auto&) {}));
        const auto loaded = testing_support::runUntilComplete(
            container->read(quillory::memoriesProvider(kTender).future()), std::chrono::seconds(60));
        return loaded.size() == static_cast<std::size_t>(kMemories);
    }
    // Counts from the Host's creation, the load included, so a caller has to take the difference
    // of two readings.
    std::size_t listReads() const { return backend.requestsTo("GET", "/go-api/memories").size(); }
    // Listeners go first, then the scope, and the global pointer is cleared before the container
    // is disposed of. Members are destroyed only after this body, so backend and byId still exist
    // while the drain runs what is left in the queue.
    ~Host() {
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        drain();
    }
};

struct Window {
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    // The layers are managed, so their parents own them: window holds toasts and toasts holds
    // layer. The raw layer pointer is good for as long as that chain stands.
    Window() {
        window.set_default_size(1280, 900);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        toasts->setContent(*layer);
        window.add(*toasts);
    }
};

using Clock = std::chrono::steady_clock;
using quillory::bench::painted;

quillory::MemoryTab* newTab(engine::Ref ref) {
    return Gtk::manage(new quillory::MemoryTab(std::move(ref), vondi::MemoryScope::assessment, "asm-tender", false));
}

void BM_OpenTab(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the memories did not load");
        return;
    }
    Window w;
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    w.layer->setContent(*content);
    w.window.show_all();
    drain();
    for (auto _ : state) {
        // The clock starts before the constructor, so building, packing and showing count along
        // with the wait for the frame. Destroying the tab and draining come after SetIterationTime
        // and stay out of the reported time.
        const Clock::time_point start = Clock::now();
        auto* tab = newTab(host.root->ref());
        content->pack_start(*tab, true, true);
        tab->show_all();
        state.SetIterationTime(std::chrono::duration<double>(painted(*tab) - start).count());
        gtk_widget_destroy(GTK_WIDGET(tab->gobj()));
        drain();
    }
    w.window.hide();
    drain();
}

// Opens the first note, changes its text and saves: until the list shows the saved text.
void BM_SaveRefresh(benchmark::State& state) {
    Host host;
    if (!host.load()) {
        state.SkipWithError("the memories did not load");
        return;
    }
    Window w;
    engine::RouterConfig config;
    config.initialLocation = "/start";
    config.routes.push_back(engine::Route{
        .path = "/start", .builder = [](const engine::PageContext& c) -> Gtk::Widget* { return newTab(c.ref); }});
    config.routes.push_back(quillory::memoryEditRoute());
    auto router = std::make_shared<engine::Router>(std::move(config));
    auto* view = Gtk::manage(new engine::RouterView(router, host.root->ref()));
    w.layer->setContent(*view);
    w.window.show_all();
    drain();
    // Looked up once and used for every save, so the tab has to stay alive while the editor page
    // is open.
    auto* list = testing_support::findByType<vondi::MemoryTabView>(w.window);
    testing_support::pumpUntil([&] { return list && !list->shownIds().empty(); }, std::chrono::seconds(30));
    double reads = 0;
    int saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::tap(*testing_support::findByName(w.window, "memory-card-mem-td-1"));
        testing_support::pumpUntil([&] { return testing_support::findByName(w.window, "memory-edit-save") != nullptr; },
                                   std::chrono::seconds(30));
        auto* editor = testing_support::findByName(w.window, "memory-edit-screen");
        auto* text = testing_support::findByType<Gtk::TextView>(*editor);
        // A new number for each save keeps the end condition from matching the save before: the
        // third writes "Clause 1, revision 2" while byId holds revision 1 until the PUT arrives.
        const std::string saved = "Clause 1, revision " + std::to_string(saves);
        text->get_buffer()->set_text(saved);
        // Read before the click, so that a list request set off by the click counts as new.
        const std::size_t before = host.listReads();
        auto* save = dynamic_cast<Gtk::Button*>(testing_support::findByName(*editor, "memory-edit-save"));
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        save->clicked();
        testing_support::pumpUntil(
            [&] {
                // All of this must hold together: the list shows ids, the PUT has stored the text,
                // a list GET has come in since the click, and no card spinner is left in the
                // window. The PUT alone would end the wait before the list is fetched again.
                const auto* memories = list->shownIds().empty() ? nullptr : &list->shownIds();
                return memories && host.byId["mem-td-1"]["content"] == saved && host.listReads() > before &&
                       !testing_support::findByName(w.window, "memory-card-spinner");
            },
            std::chrono::seconds(30));
        state.SetIterationTime(std::chrono::duration<double>(painted(*list) - start).count());
        state.PauseTiming();
        drain();
        // Pumping until idle before the count is taken brings in list reads that arrive after the
        // end condition was met, so surplus ones show in the counter.
        testing_support::pumpUntilIdle();
        reads += static_cast<double>(host.listReads() - before);
        ++saves;
        state.ResumeTiming();
    }
    // Five saves with one read each give 5 / 5 = 1, and a single surplus read would give 1.2.
    // Without a finished save the counter is 0 and nothing is divided by zero.
    state.counters["list_reads_per_save"] = saves ? reads / saves : 0;
    w.window.hide();
    drain();
}

// With the count fixed at 5, a run loads one Host and opens five tabs over it.
BENCHMARK(BM_OpenTab)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SaveRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // No Gtk::Main object is made here, so gtkmm's wrapper types have to be registered by hand
    // before the first widget. gtk_init has by then taken its own options out of argv, and the
    // benchmark library reads the rest.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The to-dos tab over 2,000 open to-dos of three types and ten owners, each
// type group open. Goals: from building the tab to its first painted frame
// under 150 ms; choosing another type chip, or another owner in the owner
// menu, until the next frame is painted, under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 0,1 build-rel/bench/assessment_todos_tab_bench --benchmark_repetitions=5

#include "bench/frame_timing.h"
#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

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

// Times the to-dos tab with a steady clock of its own and hands each figure to the benchmark
// library as manual time. Each benchmark first calls load(), which serves the list, sets up the
// provider container and waits for the data, so fetching and decoding stay out of the figures. The
// tab then goes into a window with toast and overlay layers, and the two switch benchmarks open
// its groups before they click. At the end the window is hidden and the queue drained before
// finish() lets go of the subscription, the scope and the container.
constexpr int kTodos = 2000;
constexpr int kOwners = 10;

// iteration(false) does not block, so this returns as soon as no event is pending. It does not
// wait for a frame the frame clock has yet to tick for; painted() does that.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Each field cycles with its own divisor, so types, owners and priorities are mixed throughout the
// list. To-do 17, for instance, is a check (17 % 3 = 2) of owner 7, priority high (17 % 4 = 1),
// NEEDS_INPUT because 17 divides it, with 2 annotations and day 09 (1 + 17 % 9). The day stays
// within 1 to 9, which the single "0" before it relies on.
Json todos() {
    static const char* const types[] = {"task", "assumption", "check"};
    static const char* const priorities[] = {"blocker", "high", "medium", "low"};
    Json list = Json::array();
    for (int i = 0; i < kTodos; ++i) {
        const int owner = i % kOwners;
        Json todo = Json::object({{"id", "t" + std::to_string(i)},
                                  {"todoType", types[i % 3]},
                                  {"status", i % 17 == 0 ? "NEEDS_INPUT" : "NOT_STARTED"},
                                  {"name", "To-do number " + std::to_string(i)},
                                  {"priority", priorities[i % 4]},
                                  {"details", "What the agent found, in a sentence or two."},
                                  {"annotationCount", i % 5},
                                  {"updatedAt", "2024-03-0" + std::to_string(1 + i % 9) + "T10:00:00Z"},
                                  {"assignedUser", Json::array({Json::object({{"id", "u" + std::to_string(owner)},
                                                                              {"firstName", "Owner"},
                                                                              {"lastName", std::to_string(owner)}})})}});
        list.push_back(std::move(todo));
    }
    // The totals agree with the list and hasMore is false, so this one reply describes the whole
    // set.
    return Json::object({{"todos", list}, {"hasMore", false}, {"remainingTotal", kTodos}, {"completedTotal", 0}});
}

// The state the tab stands on. root is built on *container and keep holds a subscription made
// through it, so they have to be released in the reverse of this order, as finish() does.
struct Host {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
};

// Prepares everything up to the loaded list and returns whether all 2,000 to-dos arrived. The
// reply and the REST address are set before the container exists, so the first request already
// finds both.
bool load(Host& host, testing_support::FakeBackend& backend) {
    backend.on("GET", "/go-api/assessments/a1/todos", Reply::json(200, todos()));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    // Both token callbacks answer at once with a ready future, so no sign-in step delays the
    // request.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    host.container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    host.container->setUserScope("bench");
    engine::initializeGlobalProviderContainer(host.container);
    host.root = std::make_unique<engine::ListenerScope>(*host.container);
    // Listening comes before the read, and the subscription is kept until finish(), so the
    // provider has a listener for as long as tabs are built and destroyed.
    host.keep.push_back(host.container->listen(quillory::assessmentTodosProvider("a1"), [](const auto&) {}));
    const auto loaded = testing_support::runUntilComplete(
        host.container->read(quillory::assessmentTodosProvider("a1").future()), std::chrono::seconds(60));
    // A reply that was decoded only in part would make the figures look better than they are, so
    // the exact count is required.
    return loaded.todos.size() == static_cast<std::size_t>(kTodos);
}

// The global pointer is cleared before dispose(), so nothing can reach a disposed container
// through it. The last drain() runs what the teardown itself has queued.
void finish(Host& host) {
    host.keep.clear();
    host.root.reset();
    engine::initializeGlobalProviderContainer(nullptr);
    host.container->dispose();
    drain();
}

// Nests the layers as window, toasts, overlay, content, and shows them empty. The drain() in the
// constructor gets the window's own start-up events out of the way before a tab is timed.
struct Window {
    Gtk::Window window;
    Gtk::Box* content = nullptr;
    Window() {
        window.set_default_size(1100, 900);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*content);
        toasts->setContent(*layer);
        window.add(*toasts);
        window.show_all();
        drain();
    }
};

using Clock = std::chrono::steady_clock;

// Runs the loop until widget's next frame is painted; when that was.
using quillory::bench::painted;

// Returns as soon as the tab is shown, before any frame is painted; callers wait with
// paintedWithRows(). The tab is managed, so its parent container owns it.
quillory::AssessmentTodosTab* showTab(Host& host, Window& w) {
    auto* tab = Gtk::manage(new quillory::AssessmentTodosTab(host.root->ref(), {.assessmentId = "a1", .readOnly = false}));
    w.content->pack_start(*tab, true, true);
    tab->show_all();
    return tab;
}

// The list builds its rows once it has been laid out: the frame that shows them.
Clock::time_point paintedWithRows(Gtk::Widget& tab) {
    Clock::time_point at = painted(tab);
    // The first frame may come before the list has its rows, so frames are counted off until the
    // open statistic is mapped. The time returned is that of the latest frame painted before the
    // check succeeded. There is no time limit: if that widget is renamed, the loop does not end.
    for (;;) {
        Gtk::Widget* stat = testing_support::findByName(tab, "todos_stat_open");
        if (stat && stat->get_mapped()) return at;
        at = painted(tab);
    }
}

// Opens every expander but the one for finished to-dos and returns how many it opened. The final
// drain() lets the rows that opening calls for be built before anything is timed.
int openGroups(Gtk::Widget& tab) {
    int opened = 0;
    for (Gtk::Widget* widget : testing_support::widgetTree(tab)) {
        if (auto* expander = dynamic_cast<Gtk::Expander*>(widget); expander && expander->get_name() != "todos_done") {
            expander->set_expanded(true);
            ++opened;
        }
    }
    drain();
    return opened;
}

void BM_FirstPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    testing_support::FakeBackend backend;
    Host host;
    if (!load(host, backend)) {
        state.SkipWithError("the to-dos did not load");
        return;
    }
    Window w;
    for (auto _ : state) {
        // The clock starts before the tab is constructed, so building the widgets counts as well
        // as layout and paint.
        const Clock::time_point start = Clock::now();
        auto* tab = showTab(host, w);
        state.SetIterationTime(std::chrono::duration<double>(paintedWithRows(*tab) - start).count());
        // Destroying the tab and draining come after the time is recorded, so each iteration
        // starts with an empty content box and pays nothing for the previous tab.
        gtk_widget_destroy(GTK_WIDGET(tab->gobj()));
        drain();
    }
    w.window.hide();
    drain();
    finish(host);
}

// state.range(0): 0 times up to the painted frame, the wait for the frame clock's
// tick included; 1 times the work alone (the change, then the frame's layout and paint).
double timed(benchmark::State& state, Gtk::Widget& widget, const std::function<void()>& change) {
    if (state.range(0) == 1) return quillory::bench::workSeconds(widget, change);
    // The change runs inside the measured span, and painted() then waits for the frame that
    // follows it.
    const Clock::time_point start = Clock::now();
    change();
    return std::chrono::duration<double>(painted(widget) - start).count();
}

void BM_SwitchTypeChip(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    testing_support::FakeBackend backend;
    Host host;
    if (!load(host, backend)) {
        state.SkipWithError("the to-dos did not load");
        return;
    }
    Window w;
    auto* tab = showTab(host, w);
    paintedWithRows(*tab);
    state.counters["groups_opened"] = openGroups(*tab);
    // Counts the widgets named for to-do t0, a task of owner 0, as a check that opening the groups
    // really built rows.
    state.counters["rows_built"] = static_cast<double>(testing_support::findAllByName(*tab, "todos_row_t0").size());
    const char* const chips[] = {"todos_filter_task", "todos_filter_assumption", "todos_filter_check", "todos_filter_all"};
    std::size_t next = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        // The chip is looked up afresh in each iteration, before the timed part, so no pointer is
        // carried over a rebuild of the tab. The cycle is task, assumption, check, all, so each
        // click changes the filter.
        auto* chip = dynamic_cast<Gtk::Button*>(testing_support::findByName(*tab, chips[next++ % 4]));
        state.SetIterationTime(timed(state, *tab, [&] { chip->clicked(); }));
        rows = testing_support::findAllByName(*tab, "todos_row_t0").size();
    }
    // Holds the count after the last iteration alone. With 40 iterations the last click is index
    // 39 % 4 = 3, the "all" chip.
    state.counters["row_t0_shown"] = static_cast<double>(rows);
    w.window.hide();
    drain();
    finish(host);
}

void BM_SwitchOwner(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    testing_support::FakeBackend backend;
    Host host;
    if (!load(host, backend)) {
        state.SkipWithError("the to-dos did not load");
        return;
    }
    Window w;
    auto* tab = showTab(host, w);
    paintedWithRows(*tab);
    openGroups(*tab);
    int owner = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the menu is preparation: it is clicked and drained before the timed click on an
        // entry.
        dynamic_cast<Gtk::Button*>(testing_support::findByName(*tab, "todos_owner_menu"))->clicked();
        drain();
        // The condition raises owner before either branch is evaluated. Starting from 0, the first
        // key is therefore "Owner 1", the tenth "Owner 0" (10 % 10), the eleventh everyone and the
        // twelfth "Owner 2". Two iterations in a row never pick the same entry, so each click is a
        // real change.
        const std::string key = owner++ % (kOwners + 1) == kOwners
                                    ? std::string("todos_owner_everyone")
                                    : "todos_owner_Owner " + std::to_string(owner % kOwners);
        // The search starts at the window instead of the tab, so an entry placed in the overlay
        // layer, outside the tab, is found too.
        auto* entry = dynamic_cast<Gtk::Button*>(testing_support::findByName(w.window, key));
        state.ResumeTiming();
        state.SetIterationTime(timed(state, *tab, [&] { entry->clicked(); }));
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    w.window.hide();
    drain();
    finish(host);
}

// UseManualTime makes the library report what SetIterationTime was given. The iteration count is
// fixed, so the library does not repeat these slow runs to reach its minimum time.
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SwitchTypeChip)->ArgName("workOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_SwitchOwner)->ArgName("workOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argv first and the benchmark library reads the rest. No
    // Gtk::Main object is created, so the gtkmm type wrappers have to be set up by the explicit
    // call that follows.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

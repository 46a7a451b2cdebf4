// The quote comparison at the size of a large tender: a scope of 2,000 line
// items in groups three levels deep and ten submitted quotes that price every
// leaf and add 20 lines each.
// Goals: the model (lookup, rows, lowest bids, group sums, footer) under 5 ms;
// from the request to the view's first frame under 150 ms; one sideways
// scroll synced across 60 built regions under 2 ms.
//   xvfb-run -a taskset -c 0,1 build-rel/bench/quote_comparison_bench --benchmark_repetitions=5

#include "app/screens/quotes/linked_scroll_group.h"
#include "app/screens/quotes/quote_comparison_model.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::Json;

// Stands in for the real sign-in: the coroutine finishes with a fixed customer and waits on
// nothing, so whatever reads the auth provider sees a signed-in user without a request being made.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// The provider world one benchmark runs in. The members are initialised in the order written, and
// both the scope and the subscription use the container, so the container has to stay first.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {vondi::authControllerProvider.overrideWith(
                                             [] { return std::make_shared<SignedIn>(); })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    // The callback is empty because only the subscription itself matters: it keeps a listener on
    // the auth provider for as long as the setting lives.
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    // The user scope is the id of the user that SignedIn returns. Running the loop until idle lets
    // work queued by the sign-in finish here rather than inside a timed iteration.
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    // The scope refers to the container, so it goes before the container is disposed. The global
    // pointer is cleared in between, so nothing can reach a disposed container through it.
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Handles events until none is pending. It passes false so that an iteration never blocks, which
// means it does not wait for work that has yet to be queued.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// 8 areas × 8 parts × 30 items plus their groups: 1,992 + 8 loose items = 2,000.
const vondi::QuoteRequest& largeRequest() {
    // Built and decoded once, on the first call, then shared by reference. The benchmarks must
    // treat it as read-only, since each one sees the same object.
    static const vondi::QuoteRequest request = [] {
        Json scope = Json::array();
        // Collects the ids of the items that carry a quantity, 1,920 in parts and 8 loose, so that
        // every quote below can price all 1,928. Group ids stay out of it.
        std::vector<std::string> leaves;
        for (int a = 0; a < 8; ++a) {
            Json area = Json::object({{"id", "a" + std::to_string(a)}, {"name", "Area " + std::to_string(a)}});
            Json parts = Json::array();
            for (int p = 0; p < 8; ++p) {
                const std::string partId = "a" + std::to_string(a) + "p" + std::to_string(p);
                Json items = Json::array();
                for (int i = 0; i < 30; ++i) {
                    const std::string id = partId + "i" + std::to_string(i);
                    items.push_back(Json::object({{"id", id}, {"name", "Item " + id}, {"quantity", 1 + i % 5}, {"unit", "m2"}}));
                    leaves.push_back(id);
                }
                parts.push_back(Json::object({{"id", partId}, {"name", "Part " + partId}, {"childLineItems", items}}));
            }
            area["childLineItems"] = parts;
            scope.push_back(area);
        }
        for (int i = 0; i < 8; ++i) {
            const std::string id = "loose" + std::to_string(i);
            scope.push_back(Json::object({{"id", id}, {"name", "Loose " + id}, {"quantity", 1}}));
            leaves.push_back(id);
        }
        Json quotes = Json::array();
        for (int c = 0; c < 10; ++c) {
            Json lines = Json::array();
            for (std::size_t i = 0; i < leaves.size(); ++i) {
                // The unit price runs from 10 to 49. For one leaf the ten quotes all differ, since
                // c * 7 modulo 40 gives ten distinct values, so each leaf has exactly one lowest
                // price: on leaf 0 quote 0 wins with 10, on leaf 2 quote 5 wins with 10 + 41 % 40
                // = 11. The quantity equals the scope's for items in parts, because 30 items per
                // part is a multiple of 5.
                lines.push_back(Json::object({{"sourceLineItemUID", leaves[i]},
                                              {"unitPrice", 10 + static_cast<double>((c * 7 + i * 3) % 40)},
                                              {"quantity", 1 + static_cast<double>(i % 5)}}));
            }
            for (int x = 0; x < 20; ++x) {
                // These lines carry no sourceLineItemUID, so they match nothing in the scope. They
                // bring each quote to 1,948 lines and the ten quotes to 19,480.
                lines.push_back(Json::object({{"name", "Extra " + std::to_string(x)}, {"totalPrice", 50 + x}, {"isAdHoc", true}}));
            }
            quotes.push_back(Json::object({{"uid", "q" + std::to_string(c)}, {"contractorName", "Contractor " + std::to_string(c)},
                                           {"status", "SUBMITTED"}, {"quoteLines", lines}, {"inclusions", "Scaffold"}}));
        }
        return vondi::QuoteRequest::fromJson(
            Json::object({{"uid", "qr"}, {"title", "Tender"}, {"scopeLineItems", scope}, {"contractorQuotes", quotes}}));
    }();
    return request;
}

// Times the pure computation, with no widgets. The request is fetched before the loop so that
// building and decoding it is not counted. The order inside is fixed by the data: the lookup is
// made from the columns, and the rows need both.
void BM_ModelOf2000ItemsAndTenQuotes(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const vondi::QuoteRequest& request = largeRequest();
    for (auto _ : state) {
        const auto columns = quillory::comparedQuotes(request);
        const quillory::QuoteLineLookup lookup(columns);
        auto rows = quillory::comparisonRows(request, lookup, columns.size());
        auto footer = quillory::comparisonFooter(columns);
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(footer);
        // Guards the size the goal is stated for: groups and leaves each give one row, and the
        // quotes' extra lines must not add any.
        if (rows.size() != 2000) state.SkipWithError("the scope is not 2,000 rows");
    }
}
// CPU time is taken for the whole process, so work on other threads counts too, while the reported
// pace and iteration count follow wall-clock time.
BENCHMARK(BM_ModelOf2000ItemsAndTenQuotes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Puts a new view in the window and returns once it has rows on screen. The caller takes the view
// out of the window and deletes it before showing another, since a window holds a single child.
quillory::QuoteComparisonView* showView(Setting& setting, Gtk::OffscreenWindow& window, int height) {
    auto* view = Gtk::manage(new quillory::QuoteComparisonView(setting.scope->ref(), largeRequest(),
                                                               std::make_shared<vondi::Assessment>("a1")));
    // The height decides how many rows the virtual list builds: 720 for an ordinary page, 3400 to
    // get many regions at once.
    window.set_size_request(1280, height);
    window.add(*view);
    window.show_all();
    // Its first frame: the rows in view built and drawn.
    while (view->list()->builtCount() == 0) Gtk::Main::iteration(true);
    // Rows existing does not mean they are drawn yet, so the events still pending are handled
    // before the view counts as shown.
    settle();
    return view;
}

void BM_RequestToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    // Declared before the window so that it is destroyed after it: the widgets hold a ref from
    // this setting's scope.
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    for (auto _ : state) {
        auto* view = showView(setting, window, 720);
        benchmark::DoNotOptimize(view);
        // Teardown is kept off the clock, and the events it leaves behind are drained before the
        // clock restarts, or they would be charged to the next view.
        state.PauseTiming();
        window.remove();
        delete view;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RequestToFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Depth-first search that tests a widget before its children, so the outermost match wins. Returns
// null when nothing has the name; the widget returned still belongs to the tree.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

void BM_SidewaysSyncAcrossBuiltRegions(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    // Tall enough that about 60 rows are built besides the header and footer.
    auto* view = showView(setting, window, 3400);
    auto& group = view->scrollGroup();
    // Reported next to the time, so a result can be read against the number of regions that were
    // really kept in step.
    state.counters["regions"] = static_cast<double>(group.size());
    auto* header = dynamic_cast<Gtk::Box*>(named(*view, "quote-comparison-header"));
    // The scrolling region is taken to be the last child of the header box. A header that is not
    // found, or a last child of another type, ends in null and the benchmark is skipped.
    auto* region = header ? dynamic_cast<Gtk::ScrolledWindow*>(header->get_children().back()) : nullptr;
    if (!region) {
        state.SkipWithError("no header region");
        return;
    }
    auto adjustment = region->get_hadjustment();
    double value = 0;
    for (auto _ : state) {
        // Flips between 0 and 240 because an adjustment signals only a real change: setting the
        // same value again would time nothing.
        value = value == 0 ? 240 : 0;
        adjustment->set_value(value);
        // Read straight after set_value, with no loop iteration in between, so the group has to
        // follow within that call. GTK clamps the value to the scrollable range, so content too
        // narrow to scroll by 240 is caught here as well.
        if (group.offset() != value) state.SkipWithError("the group did not follow");
    }
    window.remove();
    delete view;
    settle();
}
BENCHMARK(BM_SidewaysSyncAcrossBuiltRegions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// gtk_init_check reports a missing display instead of ending the process, which leaves room for
// the hint about xvfb-run and an exit status of 1.
int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "quote_comparison_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C function, so gtkmm's own type and wrapper tables still have to
    // be set up before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

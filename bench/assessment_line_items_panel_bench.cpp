// The assessment line-items panel and its hierarchical list over a loopback
// estimate of 10,000 items (50 groups of 5 sub-groups of 40 items). Goals
// on one core:
// - an edit reflected in totals: from the grid's onUpdate with a new quantity
//   through the tender controller's optimistic apply (the batch edit held),
//   the counter bump, the panel and list rebuild and the grid's row
//   synchronisation, to the totals bar painted with the new total: under 16 ms;
// - the list's first paint at 10,000 items, in table mode and in cards mode:
//   under 100 ms each (the outline rail follows a frame later).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/assessment_line_items_panel_bench

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/data_grid/data_grid.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/line_item.h"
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

// Gives the default preferences with nothing to await, so a run does not depend on stored ones.
class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

// The chat session without its server.
class StillSession : public vondi::GoAgentSessionController {
protected:
    // Returns an empty state for whatever session id is asked for.
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

// Runs the main loop while something is ready and does not block. Work that arrives later needs a
// wait on a condition, as the pumpUntil() calls below do.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

Json estimate() {
    Json roots = Json::array();
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        Json subgroups = Json::array();
        for (int s = 0; s < 5; ++s) {
            Json items = Json::array();
            for (int i = 0; i < 40; ++i, ++n) {
                items.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                              {"name", "Item " + std::to_string(n) + " framing and lining to level two"},
                                              {"orderKey", i},
                                              {"lineItemType", "MATERIAL"},
                                              {"quantity", 1 + n % 40},
                                              {"unitPrice", 12.5 + n % 17},
                                              {"unit", "m2"},
                                              {"margin", 0.2}}));
            }
            // The sub-group id includes the group, as in s3-2, because s alone repeats in all 50
            // groups. The items are moved in, which spares a copy; the array is declared anew on
            // the next pass.
            subgroups.push_back(Json::object({{"id", "s" + std::to_string(g) + "-" + std::to_string(s)},
                                              {"name", "Sub-group " + std::to_string(s)},
                                              {"orderKey", s},
                                              {"lineItemType", "GROUP"},
                                              {"childLineItems", std::move(items)}}));
        }
        roots.push_back(Json::object({{"id", "g" + std::to_string(g)},
                                      {"name", "Group " + std::to_string(g)},
                                      {"orderKey", g},
                                      {"lineItemType", "GROUP"},
                                      {"childLineItems", std::move(subgroups)}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

// A loaded tender controller over the loopback estimate, its batch edits held.
struct Estimate {
    // The backend is declared first and so destroyed last: the container and what it holds may
    // still have requests open to it.
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    // Loads the estimate completely before returning, so the benchmarks start from settled state.
    // The steps depend on each other: the backend's address goes into the configuration, then the
    // container is made, then the providers are held and loaded.
    Estimate() {
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
        backend.on("GET", "/go-api/assessments/:id/files",
                   Reply::json(200, Json::object({{"files", Json::array()}, {"images", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id",
                   Reply::json(200, Json::object({{"id", "a1"}, {"name", "Bench"}, {"category", "TENDER"},
                                                  {"status", "SUCCEEDED"}})));
        // With no answer to the edit, the totals can change through the optimistic apply alone,
        // and no reply can rebuild the list in the middle of a measurement.
        backend.on("PUT", "/go-api/line-items/batch-edit", Reply::never());
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        // Just the REST address is replaced; the other settings stay as they were after the reset.
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // The token is ready at once, so no request waits for a sign-in.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }),
                vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // Both providers are listened to before they are loaded and stay held in keep, so the
        // loaded state lasts as long as this object.
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
        keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider("a1"), [](const auto&) {}));
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
        auto controller = container->read(quillory::tenderAssessmentControllerProvider("a1").notifier());
        auto assessment = vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"category", "TENDER"}}));
        // The controller is loaded after the line items have arrived. The 60 seconds are a limit
        // for the wait, not an expected time.
        testing_support::runUntilComplete(controller->loadAssessment(assessment), std::chrono::seconds(60));
    }
    // The subscriptions go first, then the scope. The drain lets callbacks they queued run while
    // the container and the backend still exist.
    ~Estimate() {
        keep.clear();
        root.reset();
        drain();
    }
    // Reads the controller's present state, so an edit shows up in the next call. The benchmarks
    // take a size other than 50 as a failed load.
    std::vector<vondi::LineItemPtr> roots() {
        return container->read(quillory::tenderAssessmentControllerProvider("a1")).lineItems;
    }
    // The mode lives in the container, not in the list. It is set before a list is built so that
    // the first build already uses it.
    void setMode(quillory::LineItemDisplayMode mode) {
        container->read(quillory::lineItemDisplayModeProvider.notifier())->setState(mode);
    }
};

// Reads the total from the widget itself, so a caller sees what the bar shows and not what the
// model holds. The walk uses its own stack and gives an empty string if the name is not found; the
// name is expected to sit on a Gtk::Label.
std::string totalText(Gtk::Widget& bar) {
    std::vector<Gtk::Widget*> stack{&bar};
    while (!stack.empty()) {
        Gtk::Widget* widget = stack.back();
        stack.pop_back();
        if (widget->get_name() == "total_bar_total") return dynamic_cast<Gtk::Label*>(widget)->get_text();
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (Gtk::Widget* child : container->get_children()) stack.push_back(child);
        }
    }
    return {};
}

// Drives one visible cell through the whole path, from the grid's callback to the painted bar, and
// lets the timer run until both ends show the new value.
void BM_EditReflectedInTotals(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Estimate estimate;
    if (estimate.roots().size() != 50) {
        state.SkipWithError("the estimate did not load");
        return;
    }
    estimate.setMode(quillory::LineItemDisplayMode::table);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    quillory::AssessmentLineItemsPanelInputs inputs;
    inputs.assessmentId = "a1";
    inputs.items = estimate.roots();
    // Connects the panel's edits to the tender controller, whose state the totals follow.
    inputs.onPersistUpdate = quillory::tenderLineItemUpdate(estimate.root->ref(), "a1");
    auto* panel = Gtk::manage(new quillory::AssessmentLineItemsPanel(estimate.root->ref(), inputs));
    window.add(*panel);
    window.show_all();
    // The table and the grid inside it are not there as soon as the window is shown, so the loop
    // is turned until both exist.
    testing_support::pumpUntil([&] { return panel->list().grid() && panel->list().grid()->grid(); });
    drain();
    // The edited item sits in the first sub-group, which the list shows folded: it is opened first.
    const vondi::LineItemPtr item = estimate.roots()[0]->childLineItems[0]->childLineItems[0];
    // Finds the row by the item's identity. A dependency header can carry the same item and is
    // passed over. The rows are read afresh on each call because expanding a group changes them;
    // -1 means the item is folded away.
    auto rowOf = [&]() -> int {
        const auto& rows = panel->list().grid()->settings().rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].item == item && !rows[i].isDependencyHeader) return static_cast<int>(i);
        }
        return -1;
    };
    // The callback toggles, so it is called only when the item is hidden; on an open sub-group it
    // would fold it.
    if (rowOf() < 0 && panel->list().grid()->settings().onToggleExpanded) {
        panel->list().grid()->settings().onToggleExpanded(estimate.roots()[0]->childLineItems[0]->id);
    }
    testing_support::pumpUntil([&] { return panel->list().grid() && rowOf() >= 0; });
    drain();
    // The loop below keeps this index, which relies on the edits leaving the rows in place. They
    // change nothing but a quantity.
    const int row = rowOf();
    if (row < 0) {
        state.SkipWithError("the edited item is not shown");
        return;
    }
    // These references are used through all the iterations, so a rebuild has to update the table
    // and the bar and not replace them.
    quillory::LineItemGridTable& table = *panel->list().grid();
    quillory::LineItemTotalBar& bar = *panel->list().totalBar();
    // After the bar's children have painted.
    bool painted = false;
    // Returning false lets the draw signal go on to other handlers.
    bar.signal_draw().connect(
        [&painted](const Cairo::RefPtr<Cairo::Context>&) {
            painted = true;
            return false;
        },
        true);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Gives 100, 101 and so on up to 149, then 100 again, so two edits in a row differ. The
        // item starts at quantity 1, so the first edit is a change as well. Repeating a value
        // would leave the total as it was and the wait below would not end.
        const double quantity = 100 + (n++ % 50);
        const std::string before = totalText(bar);
        // Cleared right before the timer resumes; a paint from the previous edit would otherwise
        // count for this one.
        painted = false;
        state.ResumeTiming();
        // Called as the grid calls it for an edited cell. The returned work is held but not
        // awaited, because the PUT behind it gets no answer.
        auto work = table.settings().onUpdate(item, {{"quantity", Json(quantity)}});
        // The rows are synchronised after the frame that follows the rebuild.
        engine::ui::DataGrid& grid = *table.grid();
        // Ends when the bar has been painted, its text has changed and the grid cell holds the new
        // quantity. The blocking iteration sleeps until there is something to do, so the wait
        // itself does not burn processor time.
        while (!(painted && totalText(bar) != before &&
                 grid.cellValue(row, "quantity") == engine::ui::DataGridValue(quantity))) {
            Gtk::Main::iteration(true);
        }
        // Work left over from this edit is finished off the clock, so that it does not count
        // against the next one.
        state.PauseTiming();
        benchmark::DoNotOptimize(work);
        drain();
        state.ResumeTiming();
    }
    // The draw handler refers to painted, which is destroyed before the window is. Hiding the
    // window and draining leaves no draw pending that could still run it.
    window.hide();
    drain();
}

// Shared by both display modes. The estimate is loaded once, and each iteration puts a new list
// into the same window. The row check after the paint looks for 300 rows: the 50 groups and their
// 250 sub-groups.
void firstPaint(benchmark::State& state, quillory::LineItemDisplayMode mode) {
    Estimate estimate;
    if (estimate.roots().size() != 50) {
        state.SkipWithError("the estimate did not load");
        return;
    }
    estimate.setMode(mode);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    // Shown empty and drained first, so that opening the window is not part of the first paint.
    window.show();
    drain();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        quillory::HierarchicalLineItemsListInputs inputs;
        inputs.items = estimate.roots();
        inputs.assessmentId = "a1";
        // The clock starts before the constructor, so building, showing, layout and painting all
        // count, while copying the roots into the inputs does not.
        const Clock::time_point start = Clock::now();
        auto* list = Gtk::manage(new quillory::HierarchicalLineItemsList(estimate.root->ref(), std::move(inputs)));
        // Taken in the paint itself: work after the paint in the same frame (the rail) is not the first paint.
        std::optional<Clock::time_point> drawn;
        list->signal_draw().connect(
            [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
                // Later draws leave the first time in place.
                if (!drawn) drawn = Clock::now();
                return false;
            },
            true);
        window.add(*list);
        list->show_all();
        while (!drawn) Gtk::Main::iteration(true);
        // Reports just the span from construction to paint, so the teardown below needs no pause
        // of the timer.
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
        // The first expansion opens the groups down to the last layer of groups.
        if (list->rows().size() < 300) state.SkipWithError("the groups did not open");
        // Overwritten on each pass, so the report shows the count of the last one.
        state.counters["cards"] = static_cast<double>(list->builtCardCount());
        // The list goes before drawn leaves scope, since its handler refers to it, and the next
        // iteration finds the window empty.
        window.remove();
        delete list;
        drain();
    }
    window.hide();
    drain();
}

void BM_FirstPaintTable(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    firstPaint(state, quillory::LineItemDisplayMode::table);
}
void BM_FirstPaintCards(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    firstPaint(state, quillory::LineItemDisplayMode::cards);
}

// A fixed count keeps the library from calling the function again and again to find one, and each
// call would load the 10,000 items anew.
BENCHMARK(BM_EditReflectedInTotals)->Unit(benchmark::kMillisecond)->Iterations(20);
// UseManualTime() belongs with SetIterationTime() in firstPaint(); without it the teardown would
// be counted too.
BENCHMARK(BM_FirstPaintTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FirstPaintCards)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Ends the program if there is no display. The next call sets up gtkmm, which the C function
    // does not do.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A large group's details as a host shows them.
// Goals on one core: the view of a group with 500 summary children and 2,000
// leaves built, laid out and painted, its lists folded, under 30 ms; its scope
// chips alone under 5 ms.
//   xvfb-run -a build/bench/group_detail_bench

#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "engine/async/future.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/comment_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace quillory;

constexpr int kChildren = 500;
constexpr int kLeavesEach = 4;

class NoComments : public vondi::CommentNotifier {
protected:
    engine::Future<std::vector<vondi::MessagePtr>> build(const vondi::CommentQuery&) override {
        co_return std::vector<vondi::MessagePtr>{};
    }
};

vondi::LineItemPtr bigGroup() {
    auto group = std::make_shared<vondi::LineItem>("g1");
    group->name = "Everything";
    for (int i = 0; i < kChildren; ++i) {
        auto child = std::make_shared<vondi::LineItem>("c" + std::to_string(i));
        child->name = "Child " + std::to_string(i);
        for (int j = 0; j < kLeavesEach; ++j) {
            auto leaf = std::make_shared<vondi::LineItem>("l" + std::to_string(i) + "_" + std::to_string(j));
            leaf->name = "Leaf " + std::to_string(j);
            leaf->storedCost = 100.0 * (j + 1);
            child->childLineItems.push_back(leaf);
        }
        group->childLineItems.push_back(child);
    }
    return group;
}

LineItemGroupSummary bigSummary() {
    LineItemGroupSummary summary;
    for (int i = 0; i < kChildren; ++i) {
        GroupChildSummary child;
        child.id = "c" + std::to_string(i);
        child.name = "Child " + std::to_string(i);
        child.quantity = i;
        child.unit = "m2";
        child.total = 1000.0 + i;
        child.share = 1.0 / kChildren;
        child.openCount = i % 3;
        summary.children.push_back(child);
    }
    for (int i = 0; i < 40; ++i) summary.sheets.push_back({"f" + std::to_string(i), i, "Sheet", i});
    for (int i = 0; i < 20; ++i) summary.assumptions.push_back({"Assumed " + std::to_string(i), {"c1", "l1_1"}});
    return summary;
}

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the loop until window has laid out widget and painted, then settles.
// Without the wait a frame not yet due ends the loop early and the removal
// that follows drops the layout from the timing.
void settleLaidOut(Gtk::Window& window, Gtk::Widget& widget) {
    bool painted = false;
    sigc::connection drawn = window.signal_draw().connect(
        [&painted](const Cairo::RefPtr<Cairo::Context>&) {
            painted = true;
            return false;
        },
        true);
    while (!painted || widget.get_allocated_height() <= 1) Gtk::Main::iteration(true);
    drawn.disconnect();
    settle();
}

// The widgets under widget, internal ones too, and how many of them have a window of their own.
struct Census {
    int widgets = 0;
    int windowed = 0;
    std::map<std::string, int> byType;
};

void countWidgets(GtkWidget* widget, Census& census) {
    ++census.widgets;
    if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget)) ++census.windowed;
    ++census.byType[G_OBJECT_TYPE_NAME(widget)];
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) { countWidgets(child, *static_cast<Census*>(data)); },
            &census);
    }
}

// Reported once per run: the widget count at the first frame, and with
// GROUP_DETAIL_CENSUS set the count of each widget type on stderr.
void report(benchmark::State& state, Gtk::Widget& widget) {
    Census census;
    countWidgets(widget.gobj(), census);
    state.counters["widgets"] = census.widgets;
    state.counters["windowed"] = census.windowed;
    if (!std::getenv("GROUP_DETAIL_CENSUS")) return;
    for (const auto& [type, count] : census.byType) std::fprintf(stderr, "%5d %s\n", count, type.c_str());
}

// The window's clock paints at most once a frame: after the untimed paint of
// the empty window, the next timed build waits for no frame to come due.
void waitOutFrame() { g_usleep(20000); }

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::ListenerHandle controller;
    Gtk::Window window;
    Setting() {
        const LineItemGroupSummary summary = bigSummary();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {lineItemGroupSummaryProvider.overrideWith(
                              [summary](engine::Ref&, const std::pair<std::string, std::string>&) {
                                  return engine::makeReadyFuture(summary);
                              }),
                          vondi::commentProvider.overrideWith([] { return std::make_shared<NoComments>(); })}});
        container->setUserScope("u1");
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The tender screen around the view holds the assessment's controller
        // while any of its panels shows; the rows only join it.
        controller = scope->ref().listen(tenderAssessmentControllerProvider(std::string("a1")), [](const auto&) {});
        settle();
        vondi::provideAppTheme(window, vondi::AppTheme::build(std::nullopt, vondi::Brightness::light,
                                                              vondi::AppStyle::material, 1.0));
        window.set_default_size(900, 800);
        window.show();
    }
    ~Setting() {
        controller.close();
        scope.reset();
        container->dispose();
    }
};

void BM_GroupDetailBuilt(benchmark::State& state) {
    quillory::bench::goalMs(state, 30);
    Setting setting;
    const vondi::LineItemPtr group = bigGroup();
    bool reported = false;
    for (auto _ : state) {
        auto* view = Gtk::manage(new GroupDetailView(setting.scope->ref(),
                                                     {.assessmentId = "a1", .group = group, .onOpenItem = [](const std::string&) {}}));
        setting.window.add(*view);
        view->show_all();
        settleLaidOut(setting.window, *view);
        if (view->shownBlocks().front() != GroupBlock::summary) state.SkipWithError("no summary");
        state.PauseTiming();
        if (!reported) report(state, *view);
        reported = true;
        setting.window.remove();
        delete view;
        settle();
        waitOutFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupDetailBuilt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ScopeChipsBuilt(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    Setting setting;
    const vondi::LineItemPtr group = bigGroup();
    bool reported = false;
    for (auto _ : state) {
        ScopeChips* chips = nullptr;
        {
            // Made in the window's theme, as the group view makes them.
            const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(setting.window));
            chips = Gtk::manage(new ScopeChips(group, [](const std::string&) {}));
        }
        setting.window.add(*chips);
        chips->show();
        settleLaidOut(setting.window, *chips);
        state.PauseTiming();
        if (!reported) report(state, *chips);
        reported = true;
        setting.window.remove();
        delete chips;
        settle();
        waitOutFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScopeChipsBuilt)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "group_detail_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

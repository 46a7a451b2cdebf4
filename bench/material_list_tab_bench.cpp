// The material list of a large schedule. Goals, pinned to two cores
// (taskset -c 0,1) in the optimised build: 5,000 groups from data to the
// first frame under 150 ms; a search keystroke to the frame under 16 ms; a
// view switch under 50 ms; the order list of 5,000 lines under 10 ms.
//   xvfb-run -a taskset -c 0,1 build-rel/bench/material_list_tab_bench --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"
#include "app/screens/assessments/tender/widgets/material_list_tab.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vondi::Json;

// Times the material list tab over a generated schedule, and the order list function by itself.
// The widget benchmarks share one path: a provider override hands out a parsed schedule, the tab
// is built on a scope over that container, and the benchmark pumps events and sets sizes by hand,
// since no main loop runs here. Controls are found by widget name, so a renamed control ends its
// benchmark with an error.
Json largeSchedule(int count) {
    Json groups = Json::array();
    const auto& tiers = quillory::materialTiers();
    const char* merchants[] = {"acme", "bo", "cy", "unassigned"};
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Three sheets at 24.5 make the total of 73.5. Each line carries this purchase; the group
        // carries it too unless i is a multiple of 3, where its purchases are empty and its
        // purchaseTotal is 0.
        Json purchase = Json::object({{"supplier", "Acme"}, {"materialName", "Board " + std::to_string(i % 50)},
                                      {"unit", "sheets"}, {"quantity", 3}, {"unitPrice", 24.5}, {"total", 73.5}});
        // The fields cycle with different periods to mix the groups: i = 9 gives a sundry in
        // family f9 and category c4, with its line under merchant bo. The tier index is taken
        // modulo the tier count, so that table must not be empty.
        groups.push_back(Json::object(
            {{"key", "g" + n}, {"label", "Material " + n}, {"tier", tiers[static_cast<std::size_t>(i) % tiers.size()].code},
             {"kind", i % 9 == 0 ? "sundry" : "material"}, {"family", "f" + std::to_string(i % 12)},
             {"familyLabel", "Family " + std::to_string(i % 12)}, {"category", "c" + std::to_string(i % 5)},
             {"unit", "m2"}, {"netQuantity", 10 + i % 7}, {"grossQuantity", 11 + i % 7}, {"wasteFactor", 0.1},
             {"sellCost", 100 + i % 300}, {"purchaseTotal", i % 3 ? 73.5 : 0}, {"minRate", 10}, {"maxRate", 12},
             {"purchases", i % 3 ? Json::array({purchase}) : Json::array()},
             {"children", Json::array({Json::object({{"uid", "u" + n}, {"name", "Line " + n}, {"quantity", 3},
                                                     {"sellCost", 100}, {"merchantKey", merchants[i % 4]},
                                                     {"purchases", Json::array({purchase})}})})}}));
    }
    Json merchantList = Json::array();
    for (const char* key : merchants) merchantList.push_back(Json::object({{"key", key}, {"name", key}}));
    return Json::object({{"groups", groups}, {"materialCost", 1e6}, {"merchants", merchantList}});
}

// Parses the schedule once, outside the timed loops, and lets the override answer from that
// member. The override captures this, so a Setting has to stay at its address. The scope is
// declared last because it is built on the container.
struct Setting {
    quillory::MaterialSchedule schedule = quillory::MaterialSchedule::fromJson(largeSchedule(5000));
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {quillory::assessmentMaterialListProvider.overrideWith(
            [this](engine::Ref&, const std::string&) -> engine::Future<quillory::MaterialSchedule> {
                co_return schedule;
            })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    // The scope goes while its container still exists, then the global pointer is cleared, and
    // only then is the container disposed of, so the global never points at a disposed one.
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Stops as soon as nothing is pending; a timer that is not yet due is not waited for.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void layOut(Gtk::Window& window, int width, int height) {
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

// Searches depth first, root included, and returns the first match or null. Internal children,
// which get_children leaves out, are not searched.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root))
        for (auto* child : container->get_children())
            if (auto* found = named(*child, name)) return found;
    return nullptr;
}

// Shows the tab and settles until its list has rows built.
quillory::MaterialListTab* showTab(Setting& setting, Gtk::OffscreenWindow& window) {
    auto* tab = Gtk::manage(new quillory::MaterialListTab(setting.scope->ref(), {.assessmentId = "a1"}));
    window.add(*tab);
    window.show_all();
    layOut(window, 1280, 800);
    // The list may not exist yet, so the null test comes before the count. Seven built rows end
    // the wait; after 200 rounds the tab is returned as it stands, so a caller can still meet a
    // null list.
    for (int i = 0; i < 200 && !(tab->list() && tab->list()->builtCount() > 6); ++i) {
        settle();
        layOut(window, 1280, 800);
    }
    return tab;
}

void BM_FiveThousandGroupsToTheFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    for (auto _ : state) {
        auto* tab = showTab(setting, window);
        if (!tab->list()) state.SkipWithError("no list");
        // Taking the tab down and invalidating the provider stay out of the figure. The key has to
        // match the assessmentId that showTab passes.
        state.PauseTiming();
        window.remove();
        delete tab;
        setting.container->invalidate(quillory::assessmentMaterialListProvider("a1"));
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FiveThousandGroupsToTheFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SearchKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* tab = showTab(setting, window);
    auto* search = dynamic_cast<Gtk::Entry*>(named(*tab, "material_search"));
    if (!search) {
        state.SkipWithError("no search field");
        return;
    }
    // Each text differs from the one before by a single letter, also at the wrap from the empty
    // text back to "m". GTK ignores set_text with the text already there, so a repeated entry
    // would time no search.
    const char* texts[] = {"m", "ma", "mat", "mate", "mat", "ma", "m", ""};
    std::size_t at = 0;
    for (auto _ : state) {
        search->set_text(texts[at++ % 8]);
        settle();
        layOut(window, 1280, 800);
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ViewSwitch(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* tab = showTab(setting, window);
    // The order never names the same view twice running, because set_active(true) on a button that
    // is already active does nothing.
    const char* views[] = {"material_view_merchant", "material_view_category", "material_view_materials"};
    std::size_t at = 0;
    for (auto _ : state) {
        // The button is looked up afresh each round, so no pointer is kept across a switch; the
        // walk through the widgets is part of the time.
        auto* button = dynamic_cast<Gtk::ToggleButton*>(named(*tab, views[at++ % 3]));
        if (!button) {
            state.SkipWithError("no view switch");
            return;
        }
        button->set_active(true);
        settle();
        layOut(window, 1280, 800);
    }
}
BENCHMARK(BM_ViewSwitch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_OrderListOfFiveThousandLines(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    const auto schedule = quillory::MaterialSchedule::fromJson(largeSchedule(5000));
    std::vector<quillory::MerchantLine> lines;
    // The lines are built from addresses inside schedule, which therefore has to outlive them
    // unchanged. One child in each of 5,000 groups gives 5,000 lines, all handed to the first
    // merchant whatever their merchantKey.
    for (const auto& group : schedule.groups)
        for (const auto& usage : group.children) lines.push_back({&group, &usage});
    const vondi::MaterialMerchant merchant = schedule.merchants.front();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::merchantOrderList(merchant, lines));
}
BENCHMARK(BM_OrderListOfFiveThousandLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when there is no display, which leaves room for the
    // message. GTK also takes its own options out of argv before the benchmark library parses the
    // rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "material_list_tab_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is created, so gtkmm's type wrappers have to be set up here before any
    // widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

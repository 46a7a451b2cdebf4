// The take-off workbench on four panels holding 200 tabs between them (the
// file library, line items and 198 drawing files), every document with a
// remembered page and all of them in the activation history. A commit is one
// show or hide through the notifier, with its new state published and its
// save scheduled; the layout is the stored JSON of that state. The panel and
// tab operations are measured against the tab strip's own close of the same
// strip, which each of them must stay within three times of.

#include "app/models/takeoff_workspace_layout.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace quillory;

// Ids shaped like the service's (UUIDs), differing from the first characters on.
TakeoffDocumentTab drawing(int i) {
    char id[40];
    const unsigned h = static_cast<unsigned>(i) * 2654435761u;
    std::snprintf(id, sizeof id, "%08x-8a4b-4c1f-9e27-%012d", h, i);
    return {TakeoffDocumentSource::file, id};
}

TakeoffWorkspaceState largeState() {
    TakeoffWorkspaceState state;
    const char* ids[] = {"primary", "secondary", "panel_1", "panel_2"};
    std::vector<std::vector<TakeoffWorkTab>> tabs(4);
    tabs[0].push_back(TakeoffWorkTabKind::files);
    tabs[1].push_back(TakeoffWorkTabKind::lineItems);
    std::vector<TakeoffWorkTab> history;
    TakeoffDocumentPages::Map pages;
    for (int i = 0; i < 198; ++i) {
        tabs[i % 4].push_back(drawing(i));
        history.push_back(drawing(i));
        pages[drawing(i).key()] = i % 17;
    }
    state.documentPages = TakeoffDocumentPages(std::move(pages));
    for (int p = 0; p < 4; ++p) {
        TakeoffWorkPanelState panel;
        panel.id = ids[p];
        panel.activeTab = tabs[p].back();
        panel.flex = 0.25 + p * 0.1;
        panel.pinnedCount = 2;
        panel.tabs = TakeoffTabList(std::move(tabs[p]));
        state.panels.push_back(std::move(panel));
    }
    state.focusedPanelId = "panel_1";
    state.filesVisible = true;
    state.activationHistory = TakeoffTabList(std::move(history));
    return state;
}

// The seconds one call takes. A clock read on each side instead of pausing the
// run's timers around the set-up: pausing reads the thread's CPU clock through
// a system call, and part of that landed in the figure of a call this short.
template <typename F>
double timed(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Workbench {
    engine::ProviderContainer container;
    std::shared_ptr<TakeoffWorkspaceNotifier> notifier;

    Workbench() {
        auto store = vondi::Preferences::inMemory(
            vondi::Json::object({{takeoffWorkspaceStorageKey("a1"), encodeTakeoffWorkspaceLayout(largeState())}}));
        vondi::Preferences::setInstance(store);
        (void)container.read(takeoffWorkspaceProvider("a1"));
        notifier = container.read(takeoffWorkspaceProvider("a1").notifier());
        auto restored = notifier->restored();
        while (!restored.isDone()) engine::runLoopUntilIdle();
    }
};

// Fronts a document of another panel and back again: one commit each.
void BM_ShowCommit(benchmark::State& state) {
    Workbench workbench;
    const TakeoffWorkTab left = drawing(0);
    const TakeoffWorkTab right = drawing(3);
    bool flip = false;
    for (auto _ : state) {
        workbench.notifier->show(flip ? left : right);
        flip = !flip;
    }
    if (workbench.notifier->state().panels.size() != 4) state.SkipWithError("the layout changed shape");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowCommit)->Unit(benchmark::kMicrosecond);

// Closes an unpinned document and opens it again: two commits per iteration.
void BM_HideThenShowCommits(benchmark::State& state) {
    Workbench workbench;
    const TakeoffWorkTab tab = drawing(101);
    for (auto _ : state) {
        workbench.notifier->hide(tab);
        workbench.notifier->show(tab, {.panelId = "panel_1"});
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_HideThenShowCommits)->Unit(benchmark::kMicrosecond);

// What closing the other tabs of panel_1 asks of the kit: the yardstick of
// the operations below.
void BM_KitWithoutOnLargeStrip(benchmark::State& state) {
    const auto layout = largeState();
    const auto& panel = layout.panels[2];
    const auto strip = panel.strip();
    const TakeoffWorkTab keep = panel.tabs[10];
    const auto others = strip.othersOf(keep);
    const std::unordered_set<TakeoffWorkTab> closing(others.begin(), others.end());
    for (auto _ : state) {
        auto next = strip.without(closing, layout.activationHistory, keep);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_KitWithoutOnLargeStrip)->Unit(benchmark::kMicrosecond);

// closeOthers on panel_1's 50 tabs, the layout set back before each (untimed).
void BM_CloseOthers(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_KitWithoutOnLargeStrip", 3);
    Workbench workbench;
    const auto layout = largeState();
    const TakeoffWorkTab keep = layout.panels[2].tabs[10];
    for (auto _ : state) {
        workbench.notifier->setState(layout);
        state.SetIterationTime(timed([&] { workbench.notifier->closeOthers(keep); }));
    }
    if (workbench.notifier->state().panels[2].tabs.size() != 3) state.SkipWithError("the others were not closed");
}
BENCHMARK(BM_CloseOthers)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One document moved between panel_1 and secondary, there and back.
void BM_MoveAcrossPanels(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_KitWithoutOnLargeStrip", 3);
    Workbench workbench;
    const TakeoffWorkTab tab = drawing(50);
    bool flip = false;
    for (auto _ : state) {
        workbench.notifier->move(tab, flip ? "panel_1" : "secondary", 5);
        flip = !flip;
    }
    if (!workbench.notifier->state().contains(tab)) state.SkipWithError("the document was lost");
}
BENCHMARK(BM_MoveAcrossPanels)->Unit(benchmark::kMicrosecond);

// A step back through fifty entries whose documents now sit in other panels:
// all are dropped and the emptied list committed.
void BM_GoBackOverFiftyStaleEntries(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_KitWithoutOnLargeStrip", 3);
    Workbench workbench;
    auto layout = largeState();
    std::vector<TakeoffNavigationEntry> stale;
    for (int i = 0; i < 50; ++i) stale.push_back({drawing(4 * (i % 49)), i % 17});
    layout.panels[2].back = TakeoffNavigationList(std::move(stale));
    for (auto _ : state) {
        workbench.notifier->setState(layout);
        state.SetIterationTime(timed([&] { workbench.notifier->goBack("panel_1"); }));
    }
    if (!workbench.notifier->state().panels[2].back.empty()) state.SkipWithError("the stale entries stayed");
}
BENCHMARK(BM_GoBackOverFiftyStaleEntries)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EncodeLayout(benchmark::State& state) {
    const auto layout = largeState();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = encodeTakeoffWorkspaceLayout(layout);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_EncodeLayout)->Unit(benchmark::kMicrosecond);

void BM_RestoreLayout(benchmark::State& state) {
    const std::string text = encodeTakeoffWorkspaceLayout(largeState());
    for (auto _ : state) {
        auto read = readTakeoffWorkspaceLayout(text, 1);
        if (!read.state) state.SkipWithError("the layout was not restored");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_RestoreLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

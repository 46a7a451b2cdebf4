// The take-off workbench on four panels holding 200 tabs between them (the
// file library, line items and 198 drawing files), every document with a
// remembered page and all of them in the activation history. A commit is one
// show or hide through the notifier, with its new state published and its
// save scheduled; the layout is the stored JSON of that state.

#include "app/models/takeoff_workspace_layout.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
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

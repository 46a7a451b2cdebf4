// Line-item cards and group headers as the list builds them. Timed: the
// widgets built, measured and allocated as the next frame does it.
// Goals on one core:
// - a screenful (30 cards of varied items) at 1280 px under 16 ms;
// - one card re-laid out across the 800 px threshold (its narrow rows
//   built for the first time) under 2 ms;
// - a group header over 1,000 leaves (breakdown, warnings, evidence) under 2 ms;
// - a shown group row handed over to another group in place (as a list reusing
//   its rows does) in under a third of the time of building it afresh.
//
//   xvfb-run -a build/bench/line_item_cards_bench

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

// Under callgrind with --instr-atstart=no only the timed hand-overs run instrumented.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::LineItemPtr;

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override {
        co_return quillory::AppUIPreferences::defaults();
    }
};

std::shared_ptr<engine::ProviderContainer> makeContainer() {
    engine::ProviderContainerOptions options;
    options.overrides.push_back(
        quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }));
    return std::make_shared<engine::ProviderContainer>(std::move(options));
}

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

const char* const kTypes[] = {"MATERIAL", "LABOUR", "PRODUCT", "EQUIPMENT", "SUBCONTRACT", "SITESERVICE"};

LineItemPtr variedItem(int n) {
    auto item = std::make_shared<vondi::LineItem>("li" + std::to_string(n));
    item->lineItemType = kTypes[n % 6];
    if (n % 5 != 4) item->name = "Item " + std::to_string(n) + " framing, lining and fixings to level two";
    item->description = "Supply and install per drawing **A-" + std::to_string(100 + n) + "**";
    item->quantity = 1 + n;
    item->unit = n % 2 ? "m2" : "hours";
    item->unitPrice = 12.5 + n;
    item->margin = 0.2;
    item->costBeforeMargin = 100.0 * n;
    item->storedCost = 125.0 * n;
    if (n % 3 == 0) item->confidenceScore = 0.4 + 0.01 * n;
    if (n % 4 == 0) item->warningMessage = std::string("Check the rate against the supplier quote");
    if (n % 3 == 1) item->qtyGrounding = "assumed";
    if (n % 7 == 0) item->childLineItems = {std::make_shared<vondi::LineItem>("c" + std::to_string(n))};
    if (n % 9 == 0) {
        vondi::LineItemLastChange change;
        change.before = n;
        change.after = n + 1;
        item->lastChange = change;
    }
    return item;
}

quillory::LineItemCardInputs cardInputs(int n) {
    quillory::LineItemCardInputs in;
    in.lineItem = variedItem(n);
    in.onTap = [] {};
    in.onShowDetails = [] {};
    in.onEdit = [](LineItemPtr) {};
    in.onDelete = [](LineItemPtr) {};
    in.onSelectionChanged = [](bool) {};
    if (n % 7 == 0) in.onToggleExpand = [] {};
    in.isHighlighted = n == 3;
    in.isTwinLit = n == 5;
    in.config = in.config.copyWith({.depth = n % 3, .isChild = n % 3 > 0});
    if (n % 10 == 2) in.processingStatus = vondi::ProcessingStatus::inProgress;
    in.showPreMarginCost = true;
    return in;
}

// Measured and allocated at width, as a frame would.
void layOut(Gtk::Widget& widget, int width) {
    int minimum = 0, natural = 0;
    widget.get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    widget.size_allocate(allocation);
    benchmark::DoNotOptimize(natural);
}

struct Host {
    std::shared_ptr<engine::ProviderContainer> container = makeContainer();
    engine::ListenerScope scope{*container};
    Gtk::Window window;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 4};

    explicit Host(int width) {
        vondi::provideAppTheme(column, vondi::AppTheme::build(std::nullopt, vondi::Brightness::light,
                                                              vondi::AppStyle::material, 1));
        window.set_default_size(width, 900);
        window.add(column);
        window.show_all();
        drain();
    }
    ~Host() {
        window.hide();
        drain();
    }
    void clear() {
        for (Gtk::Widget* child : column.get_children()) delete child;
        drain();
    }
};

void BM_ScreenfulOfCardsAt1280(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host(1280);
    for (auto _ : state) {
        state.PauseTiming();
        host.clear();
        std::vector<quillory::LineItemCardInputs> inputs;
        for (int n = 0; n < 30; ++n) inputs.push_back(cardInputs(n));
        state.ResumeTiming();
        for (auto& in : inputs) {
            host.column.pack_start(*Gtk::manage(new quillory::LineItemCard(host.scope.ref(), std::move(in))), false,
                                   false);
        }
        host.column.show_all();
        layOut(host.column, 1280);
    }
    host.clear();
}
BENCHMARK(BM_ScreenfulOfCardsAt1280)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CardAcrossTheThreshold(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    Host host(1280);
    auto* card = Gtk::manage(new quillory::LineItemCard(host.scope.ref(), cardInputs(8)));
    host.column.pack_start(*card, false, false);
    host.column.show_all();
    for (auto _ : state) {
        state.PauseTiming();
        // Afresh, as after new inputs: only the wide rows are built.
        card->setInputs(cardInputs(8));
        layOut(*card, 1280);
        state.ResumeTiming();
        layOut(*card, 700);
    }
    host.clear();
}
// A fixed count: most of each iteration is the paused set-up, which a minimum time would multiply.
BENCHMARK(BM_CardAcrossTheThreshold)->Unit(benchmark::kMicrosecond)->Iterations(300);

LineItemPtr bigGroup() {
    auto group = std::make_shared<vondi::LineItem>("g");
    group->lineItemType = "GROUP";
    group->name = "Level two fit-out";
    for (int sub = 0; sub < 10; ++sub) {
        auto inner = std::make_shared<vondi::LineItem>("g" + std::to_string(sub));
        inner->lineItemType = "GROUP";
        inner->name = "Area " + std::to_string(sub);
        for (int n = 0; n < 100; ++n) {
            auto leaf = std::make_shared<vondi::LineItem>(inner->id + "-" + std::to_string(n));
            leaf->lineItemType = kTypes[n % 6];
            leaf->name = "Leaf " + std::to_string(n);
            leaf->storedCost = 10.0 + n;
            if (n % 10 == 0) leaf->warningMessage = std::string("Rate is old");
            if (n % 3 == 0) leaf->costGrounding = n % 2 ? "inferred" : "grounded";
            inner->childLineItems.push_back(leaf);
        }
        group->childLineItems.push_back(inner);
    }
    return group;
}

void BM_GroupHeaderOverAThousandLeaves(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    Host host(1280);
    const LineItemPtr group = bigGroup();
    for (auto _ : state) {
        state.PauseTiming();
        host.clear();
        quillory::LineItemGroupHeaderInputs in;
        in.lineItem = group;
        in.onToggleExpand = [] {};
        in.onTap = [] {};
        in.onShowDetails = [] {};
        in.onEdit = [](LineItemPtr) {};
        in.onSelectionChanged = [](bool) {};
        in.showPreMarginCost = true;
        state.ResumeTiming();
        auto* header = Gtk::manage(new quillory::LineItemGroupHeader(host.scope.ref(), std::move(in)));
        host.column.pack_start(*header, false, false);
        header->show();
        layOut(host.column, 1280);
    }
    host.clear();
}
BENCHMARK(BM_GroupHeaderOverAThousandLeaves)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A group row of the list's generated tree: nine leaves under it, one of them warning.
LineItemPtr benchGroup(int n) {
    auto group = std::make_shared<vondi::LineItem>("n" + std::to_string(n));
    group->lineItemType = "GROUP";
    group->name = "Group n" + std::to_string(n);
    for (int i = 0; i < 9; ++i) {
        auto leaf = std::make_shared<vondi::LineItem>(group->id + "-" + std::to_string(i));
        leaf->lineItemType = "MATERIAL";
        leaf->name = "Item " + leaf->id;
        leaf->tags = i % 3 == 0 ? "bench-a" : "bench-b";
        if ((n + i) % 7 == 0) leaf->warningMessage = std::string("check the rate");
        group->childLineItems.push_back(std::move(leaf));
    }
    return group;
}

quillory::LineItemGroupHeaderInputs benchGroupInputs(const LineItemPtr& group) {
    quillory::LineItemGroupHeaderInputs in;
    in.lineItem = group;
    in.depth = 3;
    in.onToggleExpand = [] {};
    in.onTap = [] {};
    in.onShowDetails = [] {};
    in.onEdit = [](LineItemPtr) {};
    in.onDelete = [](LineItemPtr) {};
    in.onCreateChild = [](LineItemPtr) {};
    in.selectionState = false;
    in.selectsChildren = true;
    in.onSelectionChanged = [](bool) {};
    return in;
}

// A shown group row handed over to another group, as a list scrolling or toggling does: built
// afresh (the row before dropped; arg 0), or given the new inputs in place (arg 1). Timed: the
// hand-over, measured and allocated as the next frame does it.
void BM_GroupRowHandedOver(benchmark::State& state) {
    const bool inPlace = state.range(0) == 1;
    Host host(1280);
    const LineItemPtr groups[] = {benchGroup(1), benchGroup(2)};
    auto* header = Gtk::manage(new quillory::LineItemGroupHeader(host.scope.ref(), benchGroupInputs(groups[0])));
    host.column.pack_start(*header, false, false);
    host.column.show_all();
    layOut(host.column, 1280);
    drain();
    int next = 1;
    for (auto _ : state) {
        quillory::LineItemGroupHeaderInputs in = benchGroupInputs(groups[next]);
        next = 1 - next;
        CALLGRIND_START_INSTRUMENTATION;
        if (inPlace) {
            header->setInputs(std::move(in));
        } else {
            delete header;
            header = Gtk::manage(new quillory::LineItemGroupHeader(host.scope.ref(), std::move(in)));
            host.column.pack_start(*header, false, false);
            header->show();
        }
        layOut(host.column, 1280);
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    host.clear();
}
BENCHMARK(BM_GroupRowHandedOver)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// One measurement row with five drift lines and its open links section, built,
// measured and allocated, against plain labels holding the same texts built
// and measured the same way in the same run. Goal: the row within 2x the labels.
//   xvfb-run -a build/bench/measurement_row_bench

#include "app/models/measurement_batch.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

struct Fixture {
    AssessmentMeasurementListItem measurement;
    std::vector<MeasurementLinkedLineItem> linked;
    std::vector<MeasurementBatchChange> staged;
    // Every text the row and its section show, for the plain labels.
    std::vector<std::string> texts;

    Fixture() {
        measurement.id = "m1";
        measurement.label = "North wall skirting, ground floor";
        measurement.value = 12.5;
        measurement.hasValue = true;
        measurement.unit = "m";
        measurement.origin = "mark";
        measurement.colour = "#1E88E5";
        texts = {measurement.label, "12.50 m", "Show on drawing", "Feeds 5+1 line items"};
        for (int i = 0; i < 5; ++i) {
            auto item = std::make_shared<vondi::LineItem>("li" + std::to_string(i));
            item->name = "Skirting board, run " + std::to_string(i + 1);
            item->quantity = 10.0 + i;
            item->unit = "m";
            item->unitPrice = 14.5;
            MeasurementLinkedLineItem link;
            link.item = item;
            link.drift = QuantityDrift{item->quantity, 12.5, "m"};
            linked.push_back(link);
            const std::string priced = formatQuantity(item->quantity);
            // The drift line and the tile each show the name and the reading.
            for (int copy = 0; copy < 2; ++copy)
                for (const auto& text : {*item->name, priced, std::string("→"), std::string("12.50 m"),
                                         std::string("(+25.0%)")})
                    texts.push_back(text);
            texts.push_back("Quantity");
        }
        staged = {{.kind = MeasurementBatchChangeKind::link, .measurementId = "m1", .lineItemId = "new",
                   .lineItemName = "Skirting paint, two coats"}};
        texts.insert(texts.end(), {"Skirting paint, two coats", "Links on update", "Link line item"});
    }
};

void measureAndAllocate(Gtk::Widget& widget, int width) {
    int minimum = 0, natural = 0;
    widget.get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    widget.size_allocate(allocation);
    benchmark::DoNotOptimize(natural);
}

// Each iteration fills a new box in a themed window, then measures and
// allocates it; taking it down again is left out of the time.
template <typename Fill>
void timeBuilds(benchmark::State& state, Fill fill) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    for (auto _ : state) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        window.add(*box);
        fill(*box);
        box->show_all();
        measureAndAllocate(*box, 420);
        state.PauseTiming();
        window.remove();
        delete box;
        settle();
        state.ResumeTiming();
    }
}

void BM_MeasurementRowWithFiveDriftsAndLinks(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainLabelsOfTheSameTexts", 2);
    Setting setting;
    Fixture data;
    timeBuilds(state, [&](Gtk::Box& box) {
        box.pack_start(*Gtk::manage(new MeasurementRow(
                            setting.scope->ref(),
                            {.measurement = &data.measurement, .linked = data.linked, .stagedCount = 1,
                             .linksOpen = true, .onSelect = [](bool) {}, .onOpenSource = [] {},
                             .onToggleLinks = [] {}, .onSkip = [](const std::string&, bool) {}})),
                        false, false);
        box.pack_start(*Gtk::manage(new MeasurementLinksSection(
                            setting.scope->ref(),
                            {.assessmentId = "a1", .measurementId = "m1", .linked = data.linked,
                             .stagedChanges = data.staged, .onUnlink = [](const MeasurementLinkedLineItem&) {},
                             .onWithdraw = [](const std::string&) {}, .onLinkLineItem = [] {},
                             .onOpenLineItem = [](const std::string&) {}})),
                        false, false);
    });
}
BENCHMARK(BM_MeasurementRowWithFiveDriftsAndLinks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainLabelsOfTheSameTexts(benchmark::State& state) {
    Fixture data;
    timeBuilds(state, [&](Gtk::Box& box) {
        for (const auto& text : data.texts) box.pack_start(*Gtk::manage(new Gtk::Label(text)), false, false);
    });
}
BENCHMARK(BM_PlainLabelsOfTheSameTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "measurement_row_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

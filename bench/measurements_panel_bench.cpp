// The measurements panel: one build's derived values for a page of 300 of
// 10,000 measurements over a 5,000-item tree; every frame of a scroll through
// "All pages" with 10,000 rows; staging a link until the frame that shows it.
// Goals: each under 16 ms.
//   taskset -c 13,14 xvfb-run -a build-rel/bench/measurements_panel_bench --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;

constexpr int kMeasurements = 10000;
constexpr int kPages = 34;  // about 300 on each page

std::vector<AssessmentMeasurementListItem> measurements() {
    std::vector<AssessmentMeasurementListItem> out;
    out.reserve(kMeasurements);
    for (int i = 0; i < kMeasurements; ++i) {
        AssessmentMeasurementListItem m;
        m.id = "m" + std::to_string(i);
        m.label = "Measurement " + std::to_string(i);
        m.value = 1 + i % 13;
        m.hasValue = true;
        m.unit = "m2";
        m.sourceFileUID = "f" + std::to_string(i % 2);
        m.sourcePage = 1 + (i / 2) % kPages;
        m.layer = "Layer " + std::to_string(i % 6);
        m.storedAnnotationId = "mk" + std::to_string(i);
        m.colour = i % 2 ? "#3366cc" : "#cc6633";
        m.lineItemIds = {"li" + std::to_string(i % 5000)};
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<vondi::LineItemPtr> tree() {
    std::vector<vondi::LineItemPtr> roots;
    for (int g = 0; g < 250; ++g) {
        auto group = std::make_shared<vondi::LineItem>();
        group->id = "g" + std::to_string(g);
        group->name = "Group " + std::to_string(g);
        for (int i = 0; i < 20; ++i) {
            auto item = std::make_shared<vondi::LineItem>();
            item->id = "li" + std::to_string(g * 20 + i);
            item->name = "Item " + item->id;
            item->quantity = 3.0 + i;
            item->unit = "m2";
            group->childLineItems.push_back(item);
        }
        roots.push_back(group);
    }
    return roots;
}

void BM_DeriveOnePage(benchmark::State& state) {
    const auto all = measurements();
    const auto items = tree();
    TenderAssessmentState controller;
    controller.files = {std::make_shared<vondi::AssessmentFile>("f0", "Plan", vondi::S3Object("o", "b", "k")),
                        std::make_shared<vondi::AssessmentFile>("f1", "Sections", vondi::S3Object("o", "b", "k"))};
    controller.selectedFile = controller.files[0];
    controller.selectedPage = 4;
    const MeasurementBatchState batch;
    const std::set<std::string> collapsed;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto derived = deriveMeasurementPanel({.assessmentId = "a1",
                                               .controller = &controller,
                                               .lineItems = &items,
                                               .batch = &batch,
                                               .measurements = &all,
                                               .collapsedLayers = &collapsed});
        listed = derived.listed.size();
        benchmark::DoNotOptimize(derived);
    }
    state.counters["listed"] = static_cast<double>(listed);
    quillory::bench::goalMs(state, 16);
}
BENCHMARK(BM_DeriveOnePage)->Unit(benchmark::kMillisecond);

struct Screen {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    AssessmentMeasurementsPanel* panel = nullptr;

    Screen() {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench")); };
        auto list = std::make_shared<std::vector<AssessmentMeasurementListItem>>(measurements());
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          assessmentMeasurementsProvider.overrideWith(
                              [list](engine::Ref&, const std::string&)
                                  -> engine::Future<std::vector<AssessmentMeasurementListItem>> { co_return *list; })}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 900);
        auto* toasts = Gtk::make_managed<engine::ui::ToastLayer>();
        auto* dialogs = Gtk::make_managed<engine::ui::OverlayLayer>();
        panel = Gtk::make_managed<AssessmentMeasurementsPanel>(scope->ref(), AssessmentMeasurementsPanelInputs{"a1", {}, {}});
        dialogs->setContent(*panel);
        toasts->setContent(*dialogs);
        window->add(*toasts);
        window->show_all();
        for (int i = 0; i < 50 && panel->list().rowCount() == 0; ++i) settle();
        quillory::bench::painted(*panel);
        // The margin's rows come at idle turns after the first frame: built before any frame is timed.
        settle();
        quillory::bench::painted(*panel);
    }
    static void settle() {
        engine::runLoopUntilIdle();
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    ~Screen() {
        window.reset();
        settle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void BM_ScrollAllPages(benchmark::State& state) {
    Screen screen;
    auto& list = screen.panel->list();
    double worst = 0;
    double offset = 0;
    for (auto _ : state) {
        offset += 120;
        if (offset > list.maxOffset()) offset = 0;
        const double seconds = quillory::bench::workSeconds(*screen.panel, [&] { list.scrollToOffset(offset); });
        worst = std::max(worst, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = static_cast<double>(list.rowCount());
    state.counters["worst_frame_ms"] = worst;
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "worst_frame_ms", 16);
}
BENCHMARK(BM_ScrollAllPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_StageLinkToChip(benchmark::State& state) {
    Screen screen;
    auto batch = screen.container->read(measurementUpdateBatchProvider("a1").notifier());
    int n = 0;
    for (auto _ : state) {
        MeasurementBatchChange change;
        change.measurementId = "m" + std::to_string(n % 4);
        change.lineItemId = "li-new" + std::to_string(n++);
        change.markId = "mk0";
        const double seconds = quillory::bench::workSeconds(*screen.panel, [&] { batch->stage(change); });
        state.SetIterationTime(seconds);
    }
    quillory::bench::goalMs(state, 16);
}
BENCHMARK(BM_StageLinkToChip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

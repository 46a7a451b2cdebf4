// The measurement picker over 10,000 measurements in 200 files, 5 pages and
// 4 layers each. Goals on one core:
//   first paint   the picker made, shown in a window and drawn once: under 150 ms
//   keystroke     one more letter of a query re-grouping every measurement:
//                 under 16 ms (the grouping alone, and with the list rebuilt
//                 and drawn)
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/measurement_link_picker_bench

#include "app/screens/assessments/widgets/measurement_link_picker.h"
#include "app/services/api/assessment_measurements_api.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace {

// Times the measurement picker from its index up to the drawn window, over a generated set of
// measurements. The index benchmarks call the sorting and grouping directly, while the widget
// benchmarks put a picker in a real window and step through the main loop by hand. Comparing the
// keystroke benchmarks shows how much of a keystroke goes into grouping, into setQuery as a whole,
// and into the layout and drawing after it.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::vector<quillory::AssessmentMeasurementListItem> estate() {
    static const char* const layers[] = {"External walls", "Openings", "Roof", "Substructure"};
    static const char* const kinds[] = {"Wall", "Window", "Door", "Slab", "Beam"};
    std::vector<quillory::AssessmentMeasurementListItem> out;
    out.reserve(10000);
    for (int n = 0; n < 10000; ++n) {
        quillory::AssessmentMeasurementListItem m;
        m.id = "m" + std::to_string(n);
        m.label = std::string(kinds[n % 5]) + " " + std::to_string(n);
        m.value = 1 + n % 97;
        m.hasValue = true;
        m.unit = n % 7 == 0 ? "m" : "m2";
        // File, page and layer come from different digits of n, so they combine fully: n = 1234 is
        // file f34, page 2, layer "Openings". Each file gets 50 measurements, 10 to a page, and
        // each layer of a page holds 2 or 3 of them.
        m.sourceFileUID = "f" + std::to_string(n % 200);
        m.sourcePage = 1 + (n / 200) % 5;
        m.layer = layers[(n / 1000) % 4];
        // The decimal number is merely prefixed, so n = 10 gives "0x10". The id is a plain string
        // key, and the anchor below has to carry the same one.
        m.storedAnnotationId = "0x" + std::to_string(n);
        vondi::SourceAnchor anchor("s" + std::to_string(n), "k" + std::to_string(n));
        anchor.annotationId = m.storedAnnotationId;
        anchor.fileId = m.sourceFileUID;
        anchor.fileName = "Drawing " + std::to_string(n % 200) + ".pdf";
        anchor.pageNumber = m.sourcePage;
        m.sourceAnchors.push_back(anchor);
        out.push_back(std::move(m));
    }
    return out;
}

// The ids must exist in estate() to have an effect: m3 and m40 are measurement ids, while 0x7 is
// the annotation id of m7. The line item's unit is m2, which every seventh measurement, m7 among
// them, does not share.
quillory::MeasurementLinkPickerInput input() {
    return {.measurements = estate(), .alreadyLinkedIds = {"m3", "m40"}, .pendingAnnotationIds = {"0x7"},
            .lineItemUnit = std::string("m2")};
}

void BM_PickerFirstPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    for (auto _ : state) {
        // Generating 10,000 measurements is kept out of the figure; the picker then receives them
        // by move.
        state.PauseTiming();
        auto given = input();
        state.ResumeTiming();
        Gtk::Window window;
        window.set_default_size(520, 640);
        auto* picker = Gtk::manage(new quillory::MeasurementLinkPicker(scope.ref(), std::move(given)));
        window.add(*picker);
        window.show_all();
        drain();
        // The drain before this lets pending layout run, and process_updates then paints the
        // invalid area at once instead of waiting for the next frame. The window has a GDK window
        // only once it is realised, so show_all has to come first.
        window.get_window()->process_updates(true);
        drain();
        state.PauseTiming();
        window.remove();
        delete picker;
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PickerFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The part of opening that sorts the measurements and lowers their search texts.
void BM_IndexBuild(benchmark::State& state) {
    // Made once, so the loop times building an index and destroying it again, not generating its
    // input.
    const auto measurements = estate();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::measurement_picker::Index(measurements));
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

// "w", "wa", "wal", "wall", then back to "" and round again.
void BM_KeystrokeGrouping(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    // Declared before the index and so destroyed after it; the index may look at these for as long
    // as it lives.
    const auto measurements = estate();
    quillory::measurement_picker::Index index(measurements);
    const char* const queries[] = {"w", "wa", "wal", "wall", "wall 1", ""};
    std::size_t step = 0;
    // The step wraps from the empty query back to "w", so no query is the same as the one before
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(index.grouped(queries[step++ % 6]));
}
BENCHMARK(BM_KeystrokeGrouping)->Unit(benchmark::kMillisecond);

void BM_KeystrokeListRebuilt(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    window.set_default_size(520, 640);
    auto* picker = Gtk::manage(new quillory::MeasurementLinkPicker(scope.ref(), input()));
    window.add(*picker);
    window.show_all();
    drain();
    const char* const queries[] = {"w", "wa", "wal", "wall", "wall 1", ""};
    std::size_t step = 0;
    for (auto _ : state) {
        // The first drain settles what the new query queued, so that the forced repaint shows the
        // new rows; the second takes up whatever the repaint queued in turn.
        picker->setQuery(queries[step++ % 6]);
        drain();
        window.get_window()->process_updates(true);
        drain();
    }
}
BENCHMARK(BM_KeystrokeListRebuilt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same without the layout and drawing that follow.
void BM_KeystrokeRowsMade(benchmark::State& state) {
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    window.set_default_size(520, 640);
    auto* picker = Gtk::manage(new quillory::MeasurementLinkPicker(scope.ref(), input()));
    window.add(*picker);
    window.show_all();
    drain();
    const char* const queries[] = {"w", "wa", "wal", "wall", "wall 1", ""};
    std::size_t step = 0;
    for (auto _ : state) {
        picker->setQuery(queries[step++ % 6]);
        // The drain is not timed but still needed: without it, layout work left by one query would
        // pile up into the next. Rows made in an idle handler instead of in setQuery would escape
        // this figure.
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeRowsMade)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // GTK comes up first, as the benchmarks create windows as soon as they run, and it removes its
    // own options from argv before the benchmark flags are parsed.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

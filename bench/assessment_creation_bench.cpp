// The assessment dialog, opened often. Timed: the dialog built, shown and
// drawn once (from the press to its first frame; goal 150 ms), and a type
// change on the type cards up to the start of the introduction's cross-fade
// (goal 16 ms).
//
//   taskset -c 0,1 xvfb-run -a build-rel/bench/assessment_creation_bench --benchmark_repetitions=5

#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/assessment_type_section.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>

namespace {

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Shown, laid out and drawn once.
void firstFrame(Gtk::Window& window) {
    window.show_all();
    drain();
    if (auto gdk = window.get_window()) gdk->process_updates(true);
    drain();
}

void BM_DialogPressToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1280, 900);
        auto* dialog = Gtk::manage(new quillory::AssessmentCreationDialog(
            scope.ref(), {}, 1280, 900, [](vondi::AssessmentPtr) {}));
        window.add(*dialog);
        firstFrame(window);
        state.PauseTiming();
        window.hide();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogPressToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TypeChangeToFadeStart(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Gtk::Window window;
    window.set_default_size(900, 700);
    auto* section = Gtk::manage(new quillory::AssessmentTypeSection(vondi::AssessmentType::basicAssessment, {}));
    window.add(*section);
    firstFrame(window);
    const vondi::AssessmentType types[] = {vondi::AssessmentType::damageAssessment,
                                           vondi::AssessmentType::tenderAssessment,
                                           vondi::AssessmentType::basicAssessment};
    std::size_t next = 0;
    for (auto _ : state) {
        section->setSelected(types[next++ % 3]);
        drain();
    }
    window.hide();
    drain();
}
BENCHMARK(BM_TypeChangeToFadeStart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.assessmentcreationbench", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

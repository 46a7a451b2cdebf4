// The browser's side bars over a large library, each built and shown until
// the window's next frame is painted. Goals: the preview rail and the stats
// strip over 10,000 entries each within 2 times a virtual list of 10,000
// plain labels (measured in the same run); the rail's first frame (frame_ms)
// under 16 ms at 100 and at 10,000 entries (only the tiles in view are built); the
// assessment-file picker's first frame under 150 ms over 5,000 files in 300
// assessments (a closed section builds no rows).
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/files_side_panels_bench

#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/virtual_list.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/assessment_file_picker_dialog.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_preview_rail.h"
#include "vondi_common/widgets/files/files_stats_strip.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Non-blocking: each pass handles one event that is already pending, and the loop ends once none
// is left, so it never waits for a frame that is still to come.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the main loop in blocking steps until the paint callback sets the flag. A widget that is
// never painted keeps this from returning, so it has to be in a shown window first.
void waitForPaint(Gtk::Widget& widget) {
    bool painted = false;
    // The callback writes to a local by reference, which holds because the loop below does not
    // leave this function before the flag is set.
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { painted = true; });
    while (!painted) Gtk::Main::iteration(true);
}

// Paired by index with kTypes and picked with % 6 throughout: a name added here needs its type
// there and a new modulus at each use.
const char* const kNames[] = {"A-101 Ground floor plan.pdf", "Scope of works.docx", "Door schedule.xlsx",
                              "Services layout.dwg", "Site notes.md", "Roof photo.jpg"};
const char* const kTypes[] = {"application/pdf", "application/msword", "application/vnd.ms-excel",
                              "application/acad", "text/markdown", "image/jpeg"};

// Entries are the same on every call. For n = 100 the id is "f100", the name kNames[4] ("Site
// notes.md"), the type text/markdown and the size 4096 * (3 + 1) = 16384 bytes.
std::vector<vondi::FilesEntry> libraryEntries(int count) {
    std::vector<vondi::FilesEntry> entries;
    entries.reserve(std::size_t(count));
    for (int n = 0; n < count; ++n) {
        vondi::S3Object object("o" + std::to_string(n), "bucket", "files/" + std::to_string(n) + "/" + kNames[n % 6]);
        object.contentType = kTypes[n % 6];
        object.size = 4096 * (n % 97 + 1);
        entries.push_back(vondi::FilesEntry{vondi::AssessmentFilePtr(
            std::make_shared<vondi::AssessmentFile>("f" + std::to_string(n), kNames[n % 6], object))});
    }
    return entries;
}

// Shows what make builds in a fresh window and times it until painted. The
// counter frame_ms is the same work laid out and drawn at once, without the
// wait for the display's next frame tick that the painted time includes.
void runShown(benchmark::State& state, int width, int height, const std::function<Gtk::Widget*()>& make) {
    // Sum over all iterations, in seconds; it becomes a mean only after the loop.
    double frame = 0;
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(width, height);
        auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window.add(*holder);
        window.show_all();
        // The empty window is painted before the clock starts, so creating and mapping it is not
        // charged to the widget, and get_window() below has a realized window to return.
        waitForPaint(window);
        drain();
        const auto start = std::chrono::steady_clock::now();
        Gtk::Widget* shown = make();
        holder->pack_start(*shown, true, true);
        holder->show_all();
        // Sizes are allocated here first, as the draw that follows would otherwise work from a
        // layout without the new widget.
        window.check_resize();
        // The final TRUE includes child windows, so the whole content is redrawn and not just what
        // the change touched.
        gdk_window_invalidate_rect(window.get_window()->gobj(), nullptr, TRUE);
        // Drawn now rather than at the next tick: deprecated, and the one way to draw at once.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(window.get_window()->gobj(), TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        frame += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        waitForPaint(*shown);
        // Counted from the same start as frame, so this time contains the frame_ms work plus the
        // wait for the next painted frame.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // Hidden and drained while the window still exists, so its leftover events are handled
        // here and don't run into the next iteration's timing.
        window.hide();
        drain();
        state.ResumeTiming();
    }
    // A total of 0.12 s over 10 iterations gives 0.12 * 1000 / 10 = 12 ms.
    state.counters["frame_ms"] = frame * 1000 / double(state.iterations());
}

// The container is declared first because the scope is built from it; members are destroyed in
// reverse, so the scope goes before its container.
struct Scope {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
};

void BM_PlainLabelList(benchmark::State& state) {
    Scope s;
    runShown(state, 240, 900, [&] {
        auto* list = Gtk::manage(new engine::ui::VirtualList(
            s.scope.ref(), [](std::size_t i) -> Gtk::Widget* { return Gtk::manage(new Gtk::Label(kNames[i % 6])); },
            {.estimatedRowHeight = 48}));
        // Built inside the timed callback, so making 10,000 key strings is part of the yardstick's
        // time.
        std::vector<std::string> keys;
        for (int i = 0; i < 10000; ++i) keys.push_back(std::to_string(i));
        list->setRows(keys);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_vexpand(true);
        scroller->add(*list);
        return scroller;
    });
}

void BM_PreviewRail(benchmark::State& state) {
    const int count = int(state.range(0));
    quillory::bench::goalAtMost(state, "frame_ms", 16);
    // The yardstick has 10,000 rows, so the ratio is asked for only at that count; the run with
    // 100 entries has just the frame_ms goal.
    if (count == 10000) quillory::bench::goalWithin(state, "BM_PlainLabelList", 2);
    Scope s;
    const auto entries = libraryEntries(count);
    runShown(state, 56, 900, [&] {
        vondi::FilesPreviewRailParams params;
        // The library is made once outside the timing, but this copy of the vector is made in
        // every iteration and is timed.
        params.entries = entries;
        params.width = 56;
        // Matches the fourth entry of libraryEntries, which exists at both counts.
        params.activeEntryId = "f3";
        params.onOpen = [](const vondi::FilesEntry&) {};
        params.onUpload = [] {};
        return Gtk::manage(new vondi::FilesPreviewRail(s.scope.ref(), std::move(params)));
    });
}

void BM_StatsStrip(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainLabelList", 2);
    vondi::FilesData data;
    data.sections = {vondi::FilesSection{std::nullopt, libraryEntries(10000)}};
    runShown(state, 900, 200, [&] { return Gtk::manage(new vondi::FilesStatsStrip(data)); });
}

// The user's assessment files, ready at once.
class ReadyAssessmentFiles : public vondi::UserAssessmentFilesNotifier {
public:
    explicit ReadyAssessmentFiles(std::vector<vondi::AssessmentFilePtr> files) : files_(std::move(files)) {}

protected:
    engine::Future<std::vector<vondi::AssessmentFilePtr>> build() override { return engine::makeReadyFuture(files_); }

private:
    std::vector<vondi::AssessmentFilePtr> files_;
};

void BM_AssessmentFilePicker(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    quillory::bench::goalAtMost(state, "frame_ms", 150);
    std::vector<vondi::AssessmentFilePtr> files;
    for (int n = 0; n < 5000; ++n) {
        vondi::S3Object object("o" + std::to_string(n), "bucket", "files/" + std::to_string(n) + ".pdf");
        object.size = 1536 * (n % 50 + 1);
        object.contentType = "application/pdf";
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(n), kNames[n % 6], object);
        // 5000 files over 300 ids give a0 to a199 17 files each and a200 to a299 16. As 300 is a
        // multiple of both 6 and 50, files of one assessment share their name and size and differ
        // by id.
        file->assessmentId = "a" + std::to_string(n % 300);
        file->assessmentName = "Assessment " + std::to_string(n % 300);
        files.push_back(file);
    }
    engine::ProviderContainer container(
        {.overrides = {vondi::userAssessmentFilesProvider.overrideWith(
             [files] { return std::make_shared<ReadyAssessmentFiles>(files); })}});
    container.setUserScope("bench-user");
    engine::ListenerScope scope(container);
    // Held to the end of the function, so the provider has a listener while the loop below waits
    // for its value and during the timed runs; loading the list is thus not timed.
    auto keep = container.listen(vondi::userAssessmentFilesProvider, [](const auto&) {});
    while (!container.read(vondi::userAssessmentFilesProvider).hasValue()) Gtk::Main::iteration(true);
    runShown(state, 620, 780, [&] {
        return Gtk::manage(new vondi::AssessmentFilePickerDialog(scope.ref(), {}));
    });
}

BENCHMARK(BM_PlainLabelList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
// UseManualTime reports what runShown passes to SetIterationTime, and the fixed count makes
// frame_ms a mean of ten windows.
BENCHMARK(BM_PreviewRail)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_StatsStrip)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_AssessmentFilePicker)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Comes before benchmark::Initialize: GTK takes its own options out of argv, and the benchmark
    // library parses what remains.
    gtk_init(&argc, &argv);
    // GTK is started through its C call and no Gtk::Main object is made, so gtkmm's wrapper types
    // have to be set up separately before any widget is created.
    Gtk::Main::init_gtkmm_internals();
    vondi::registerIconFonts(FILES_SIDE_PANELS_BENCH_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, false, 1);
    vondi::installAppTheme(theme);
    // A named local, so it lasts until main returns and covers every widget the benchmarks build.
    vondi::AppThemeForNewWidgets newWidgets(theme);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

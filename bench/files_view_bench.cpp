// The whole file browser over a 10,000-entry library in gallery mode. Goals:
// a search result shown (the derivation plus one page of 40 tiles, drawn)
// within 3 times the derivation alone, measured in the same run, and under
// 50 ms; a checkbox toggled, drawn, under 8 ms; the toolbar carried across its
// 420 and 520 px thresholds and drawn under 16 ms; the browser's first frame
// under 150 ms. frame_ms is the work laid out and drawn at once, without the
// wait for the display's next frame tick.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/files_view_bench

#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/frame_wait.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/files_view.h"
#include "vondi_common/widgets/files/files_view_state.h"
#include "vondi_common/widgets/files/files_view_toolbar.h"
#include "vondi_common/widgets/files/tile_check.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void waitForPaint(Gtk::Widget& widget) {
    bool painted = false;
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { painted = true; });
    while (!painted) Gtk::Main::iteration(true);
}

// Lays out and draws the window now rather than at the next tick.
void drawNow(Gtk::Window& window) {
    window.check_resize();
    gdk_window_invalidate_rect(window.get_window()->gobj(), nullptr, TRUE);
    // Deprecated, and the one way to draw at once.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window.get_window()->gobj(), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* const kNames[] = {"A-101 Ground floor plan.pdf", "Scope of works.docx", "Door schedule.xlsx",
                              "Roof section.pdf", "Site notes.csv", "Ceiling repair.docx"};
const char* const kTypes[] = {"application/pdf", "application/msword", "application/vnd.ms-excel",
                              "application/pdf", "text/csv", "application/msword"};
const char* const kTags[] = {"structural", "fire", "finishes", "services", "roof"};

vondi::FilesData library() {
    std::vector<vondi::FilesEntry> entries;
    entries.reserve(10000);
    for (int n = 0; n < 10000; ++n) {
        vondi::S3Object object("o" + std::to_string(n), "bucket", "files/" + std::to_string(n) + "/" + kNames[n % 6]);
        object.contentType = kTypes[n % 6];
        object.size = 4096 * (n % 97 + 1);
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(n),
                                                            std::to_string(n) + " " + kNames[n % 6], object);
        file->tags = {kTags[n % 5]};
        file->path = "Drawings/Level " + std::to_string(n % 9);
        entries.push_back(vondi::FilesEntry{vondi::AssessmentFilePtr(file)});
    }
    vondi::FilesData data;
    data.searchEntries = entries;
    data.sections.push_back(vondi::FilesSection{std::string("Documents"), std::move(entries)});
    return data;
}

const vondi::FilesData& sharedLibrary() {
    static const vondi::FilesData data = library();
    return data;
}

vondi::FilesViewProps browserProps() {
    auto params = std::make_shared<vondi::FilesViewParams>();
    params->data = engine::AsyncValue<vondi::FilesData>::data(sharedLibrary());
    params->initialViewMode = vondi::FilesViewMode::gallery;
    auto& caps = params->capabilities;
    caps.canUpload = caps.canDelete = caps.canShare = true;
    caps.showSearch = caps.showSort = caps.showViewModeToggle = caps.showStats = true;
    auto& calls = params->callbacks;
    calls.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
    calls.onDelete = [](Gtk::Widget&, const vondi::FilesEntry&) {};
    calls.onOpen = [](Gtk::Widget&, const vondi::FilesEntry&) {};
    calls.onRefresh = [] { return engine::makeReadyFuture(); };
    vondi::FilesViewProps props;
    props.state = params;
    props.sourceActions = {{"From another assessment", 0, [](Gtk::Widget&) {}}, {"From records", 0, [](Gtk::Widget&) {}}};
    return props;
}

// A browser shown in a window of its own, settled.
struct Shown {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::Window window;
    vondi::FilesView* view = nullptr;

    explicit Shown(int width = 1200, int height = 900) {
        window.set_default_size(width, height);
        view = Gtk::manage(new vondi::FilesView(scope.ref(), browserProps()));
        window.add(*view);
        window.show_all();
        waitForPaint(window);
        drain();
        view->updateNow();
        drawNow(window);
        drain();
    }
};

// One search applied: the debounce passes on the virtual clock.
void search(engine::ScopedVirtualClock& clock, vondi::FilesViewState& state, const std::string& text) {
    state.onSearchChanged(text);
    clock->advance(300ms);
}

void BM_SearchDerivation(benchmark::State& state) {
    engine::ScopedVirtualClock clock;
    auto s = vondi::FilesViewState::create(*browserProps().state);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search(clock, *s, "level " + std::to_string(n++ % 9));
        drain();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->derive(1200, 800));
    }
}

void BM_SearchResultShown(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_SearchDerivation", 3);
    quillory::bench::goalMs(state, 50);
    engine::ScopedVirtualClock clock;
    Shown shown;
    int n = 0;
    for (auto _ : state) {
        shown.view->state().onSearchChanged("level " + std::to_string(n++ % 9));
        // From the end of the debounce: the search applied, derived, its page built and drawn.
        const auto start = Clock::now();
        clock->advance(300ms);
        drain();
        drawNow(shown.window);
        state.SetIterationTime(since(start));
    }
}

// Drawn as GTK draws a frame: only what the change invalidated.
void drawChanged(Gtk::Window& window) {
    window.check_resize();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window.get_window()->gobj(), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void BM_CheckboxToggled(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Shown shown;
    auto checks = testing_support::findAllByName(*shown.view, "tile_checkbox");
    // Another tile stays selected: the selection toolbar is up, and each toggle changes its count.
    static_cast<vondi::TileCheck*>(checks.at(1))->set_active(true);
    drain();
    drawNow(shown.window);
    drain();
    auto* check = static_cast<vondi::TileCheck*>(checks.at(0));
    for (auto _ : state) {
        const auto start = Clock::now();
        check->set_active(!check->get_active());
        shown.view->updateNow();
        drawChanged(shown.window);
        state.SetIterationTime(since(start));
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}

void BM_ToolbarAcrossThresholds(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown(1200, 900);
    // Each step crosses the toolbar's thresholds: 520 (and the stats strip's 480), 420, 420 again, 520 again.
    // The stats strip asks for 434 px while shown, so a step from its layout lands above that.
    const int widths[] = {470, 410, 470, 560};
    shown.window.resize(560, 900);
    for (int i = 0; i < 200 && shown.view->get_allocated_width() != 560; ++i) {
        drain();
        g_usleep(10000);
    }
    shown.view->updateNow();
    drain();
    // The window's new size, once the X server confirms it, is laid out at once
    // (check_resize) rather than at the next frame tick, which is no work of the browser's.
    int configured = 0;
    auto onConfigure = shown.window.signal_configure_event().connect(
        [&configured](GdkEventConfigure*) {
            ++configured;
            return false;
        },
        false);
    int n = 0;
    for (auto _ : state) {
        const int width = widths[n++ % 4];
        const int seen = configured;
        const auto start = Clock::now();
        shown.window.resize(width, 900);
        while (configured == seen) Gtk::Main::iteration(true);
        shown.window.check_resize();
        while (shown.view->get_allocated_width() != width) Gtk::Main::iteration(true);
        shown.view->updateNow();
        drawNow(shown.window);
        state.SetIterationTime(since(start));
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    onConfigure.disconnect();
}

// The toolbar by itself (search, refresh, sort, modes and three ways to add)
// carried across its thresholds: the new layout applied, allocated and drawn.
void BM_ToolbarAloneAcrossThresholds(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Gtk::Window window;
    window.set_default_size(1200, 200);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*box);
    auto* toolbar = Gtk::manage(new vondi::FilesViewToolbar({}));
    box->pack_start(*toolbar, false, false);
    window.show_all();
    waitForPaint(window);
    auto model = [](int width) {
        vondi::FilesLayoutInput in;
        in.width = width;
        in.height = 900;
        in.hasRefresh = in.showSort = in.showViewModes = true;
        in.addActions = 3;
        vondi::FilesViewToolbarModel m;
        m.layout = vondi::filesLayout(in);
        m.showSearch = true;
        m.upload = true;
        m.sourceLabels = {"From another assessment", "From records"};
        m.sourceIcons = {0, 0};
        return m;
    };
    const int widths[] = {470, 410, 470, 560};
    int n = 0;
    for (auto _ : state) {
        const int width = widths[n++ % 4];
        const auto start = Clock::now();
        toolbar->apply(model(width));
        int minimum = 0, natural = 0;
        toolbar->get_preferred_width(minimum, natural);
        toolbar->get_preferred_height_for_width(width, minimum, natural);
        Gtk::Allocation allocation(0, 0, width, natural);
        toolbar->size_allocate(allocation);
        drawNow(window);
        state.SetIterationTime(since(start));
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}

void BM_FirstFrame(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "frame_ms", 150);
    double frame = 0;
    for (auto _ : state) {
        engine::ProviderContainer container;
        engine::ListenerScope scope{container};
        Gtk::Window window;
        window.set_default_size(1200, 900);
        auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window.add(*holder);
        window.show_all();
        waitForPaint(window);
        drain();
        const auto start = Clock::now();
        auto* view = Gtk::manage(new vondi::FilesView(scope.ref(), browserProps()));
        holder->pack_start(*view, true, true);
        holder->show_all();
        window.check_resize();
        view->updateNow();
        drawNow(window);
        frame += since(start);
        waitForPaint(*view);
        state.SetIterationTime(since(start));
        state.PauseTiming();
        window.hide();
        drain();
        state.ResumeTiming();
    }
    state.counters["frame_ms"] = frame * 1000 / double(state.iterations());
}

// The page's part of a shown result: forty file cards built, laid out and drawn.
void BM_FortyCards(benchmark::State& state) {
    const auto& entries = sharedLibrary().sections.front().entries;
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1200, 900);
        auto* flow = Gtk::manage(new Gtk::FlowBox());
        window.add(*flow);
        window.show_all();
        waitForPaint(window);
        drain();
        const auto start = Clock::now();
        for (int i = 0; i < 40; ++i) {
            vondi::FileTileParams p;
            p.file = std::get<vondi::AssessmentFilePtr>(entries[std::size_t(i)].item);
            p.viewMode = vondi::FilesViewMode::gallery;
            p.onTap = [] {};
            p.onDelete = [] {};
            p.onSelectedChanged = [](bool) {};
            flow->add(*vondi::FileTile(p).build());
        }
        flow->show_all();
        drawNow(window);
        state.SetIterationTime(since(start));
        state.PauseTiming();
        window.hide();
        drain();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FortyCards)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SearchDerivation)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchResultShown)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_CheckboxToggled)->Unit(benchmark::kMillisecond)->Iterations(40)->UseManualTime();
BENCHMARK(BM_ToolbarAcrossThresholds)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_ToolbarAloneAcrossThresholds)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    vondi::registerIconFonts(FILES_VIEW_BENCH_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, false, 1);
    vondi::installAppTheme(theme);
    vondi::AppThemeForNewWidgets newWidgets(theme);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

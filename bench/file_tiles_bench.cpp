// A page of the file browser: 40 file cards in gallery mode and 40 file rows
// 900 wide, each built and shown until the window's next frame is painted.
// Goals: the cards under 60 ms and within 3 times 40 plain cards holding one
// label each (measured in the same run); the rows under 50 ms. Each figure
// reports the widgets per tile, which GTK's style pass and Pango scale with.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/file_tiles_bench

#include "bench/bench_goal.h"
#include "engine/ui/frame_wait.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/files/file_tile.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPage = 40;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void waitForPaint(Gtk::Widget& widget) {
    bool painted = false;
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { painted = true; });
    while (!painted) Gtk::Main::iteration(true);
}

const char* const kNames[] = {"A-101 Ground floor plan.pdf", "Scope of works.docx", "Door schedule.xlsx",
                              "Services layout.dwg", "Site notes.md"};
const char* const kTypes[] = {"application/pdf", "application/msword", "application/vnd.ms-excel",
                              "application/acad", "text/markdown"};

// Files as a page shows them: tags, page roles, an owner, a status and stages, no thumbnail.
std::vector<std::shared_ptr<const vondi::AssessmentFile>> pageFiles() {
    std::vector<std::shared_ptr<const vondi::AssessmentFile>> files;
    for (int n = 0; n < kPage; ++n) {
        vondi::S3Object object("o" + std::to_string(n), "bucket", "files/" + std::to_string(n));
        object.contentType = kTypes[n % 5];
        object.size = 4096 * (n + 1);
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(n), kNames[n % 5], object);
        file->createdAt = vondi::DateTime::utc(2025, 3, 5, 1, n);
        file->tags = {"Architectural"};
        file->autoTags = {"Schedule", "Glazing"};
        file->pageRoles = {{"storey_plan", 2}, {"section", 1}};
        file->status = n % 4 == 0 ? vondi::ProcessingStatus::queued : vondi::ProcessingStatus::succeeded;
        file->outlineStatus = "built";
        file->summaryStatus = n % 3 == 0 ? "failed" : "running";
        file->description = "Issued for **tender**.";
        files.push_back(file);
    }
    return files;
}

vondi::FileTileParams tileParams(const std::shared_ptr<const vondi::AssessmentFile>& file, vondi::FilesViewMode mode) {
    auto noop = [] {};
    return {.file = file,
            .viewMode = mode,
            .onDelete = noop,
            .onDownload = noop,
            .onShare = noop,
            .onEditTags = noop,
            .showStatus = true,
            .ownerLabel = "Ann Lee",
            .onMessage = [](std::string) {}};
}

// Builds the page with make (one tile per index) in a shown window and times
// it until painted; reports the widgets per tile.
void runPage(benchmark::State& state, int width, bool grid, const std::function<Gtk::Widget*(int)>& make) {
    std::size_t widgets = 0;
    double building = 0;
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(width, 1000);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        window.add(*scroller);
        window.show_all();
        waitForPaint(window);
        drain();
        const auto start = std::chrono::steady_clock::now();
        Gtk::Container* page = nullptr;
        if (grid) {
            auto* flow = Gtk::manage(new Gtk::FlowBox());
            flow->set_homogeneous(true);
            flow->set_selection_mode(Gtk::SELECTION_NONE);
            flow->set_max_children_per_line(5);
            page = flow;
        } else {
            page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        }
        for (int i = 0; i < kPage; ++i) {
            Gtk::Widget* tile = make(i);
            if (grid) tile->set_size_request(220, 260);
            page->add(*tile);
        }
        building += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scroller->add(*page);
        scroller->show_all();
        waitForPaint(*page);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        widgets = testing_support::widgetTree(*page).size() - 1;
        window.hide();
        drain();
        state.ResumeTiming();
    }
    state.counters["widgets_per_tile"] = double(widgets) / kPage;
    // The share of the time spent making the widgets, before GTK styles, measures and paints them.
    state.counters["build_ms"] = building * 1000 / double(state.iterations());
}

void BM_PlainCards(benchmark::State& state) {
    runPage(state, 1240, true, [](int i) -> Gtk::Widget* {
        auto* label = Gtk::manage(new Gtk::Label(kNames[i % 5]));
        return Gtk::manage(new vondi::AppCard(*label, {.onTap = [] {}}));
    });
}

void BM_FileCardsPage(benchmark::State& state) {
    quillory::bench::goalMs(state, 60);
    quillory::bench::goalWithin(state, "BM_PlainCards", 3);
    const auto files = pageFiles();
    runPage(state, 1240, true, [&](int i) {
        return vondi::FileTile(tileParams(files[i], vondi::FilesViewMode::gallery)).build();
    });
}

void BM_FileRowsPage(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const auto files = pageFiles();
    runPage(state, 900, false, [&](int i) {
        return vondi::FileTile(tileParams(files[i], vondi::FilesViewMode::list)).build();
    });
}

BENCHMARK(BM_PlainCards)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_FileCardsPage)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_FileRowsPage)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    vondi::registerIconFonts(FILE_TILES_BENCH_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, false, 1);
    vondi::installAppTheme(theme);
    vondi::AppThemeForNewWidgets newWidgets(theme);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The Fergus import picker with 2,000 loaded jobs (40 pages of 50).
// Goal: appending the next page, with the header and footer recomputed over
// an all-matching selection, within 1x of decoding that page from its reply
// text (BM_DecodeOnePage).
//   xvfb-run -a build/bench/job_import_picker_bench

#include "app/screens/dashboard/widgets/job_import_picker.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vondi::Json;

// Ids run on from page to page, so no two pages share a job: page 40 holds ids 2000 to 2049,
// numbered J12000 to J12049, and its next cursor is "c41". Every page claims that more follow, out
// of 5,000 matches.
std::string pageText(int page) {
    Json jobs = Json::array();
    for (int i = page * 50; i < (page + 1) * 50; ++i) {
        jobs.push_back(Json::object(
            {{"id", i},
             {"jobNo", "J" + std::to_string(10000 + i)},
             {"description", "Re-roof and gutter replacement at the north wing, stage " + std::to_string(i % 7)},
             {"status", "Active"},
             {"customerFullName", "Harbour Holdings Ltd"},
             {"siteAddress", Json::object({{"address1", std::to_string(i % 97) + " Harbour Street"},
                                           {"addressCity", "Wellington"}})},
             {"activeQuote", Json::object({{"id", 50000 + i}, {"versionNumber", 2}, {"title", "Main quote"},
                                           {"total", 1234.5 + i}})}}));
    }
    return Json::object({{"jobs", jobs}, {"hasMore", true}, {"nextCursor", "c" + std::to_string(page + 1)},
                         {"matchingTotal", 5000}, {"matchingTotalExact", true}})
        .dump();
}

// Covers the parse, the model and the conversion to the picker's page, so the baseline holds the
// whole way from reply text to what appendPage takes.
quillory::ImportPickerPage decode(const std::string& text) {
    return quillory::fergusPickerPage(vondi::FergusImportJobPage::fromJson(Json::parse(text)));
}

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_DecodeOnePage(benchmark::State& state) {
    // Page 40 is also the page whose appending is timed below, so both figures concern the same 50
    // jobs.
    const std::string text = pageText(40);
    for (auto _ : state) benchmark::DoNotOptimize(decode(text));
}
BENCHMARK(BM_DecodeOnePage)->Unit(benchmark::kMicrosecond);

// Times appending page 40 to a picker that already holds the given number of pages. With loaded =
// 40 it follows pages 0 to 39, which is 2,000 jobs; with 0 it is the first page. A value above 40
// would put page 40 in twice, and one above 41 would read past the vector.
void appendAfter(benchmark::State& state, int loaded) {
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::initializeGlobalProviderContainer(container);
    {
        // The inner block ends the scope before the container it refers to is disposed.
        engine::ListenerScope scope(*container);
        std::vector<quillory::ImportPickerPage> pages;
        for (int page = 0; page < 41; ++page) pages.push_back(decode(pageText(page)));
        for (auto _ : state) {
            state.PauseTiming();
            // Never realized: no load of its own starts, only the pages given.
            auto* picker = new quillory::JobImportPicker(scope.ref(), quillory::fergusImportMember(), {});
            for (int page = 0; page < loaded; ++page) picker->appendPage(pages[page]);
            // Runs the events left by the pages loaded so far, so that they do not fall into the
            // timed append.
            settle();
            state.ResumeTiming();
            // Only this call is timed. Work it leaves to the main loop is not in the figure, since
            // the timer stops before events run again.
            picker->appendPage(pages[40]);
            state.PauseTiming();
            // The picker was never given to a parent, so it is deleted here, with the timer
            // stopped.
            delete picker;
            settle();
            state.ResumeTiming();
        }
    }
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
}
void BM_AppendPageAt2000(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_DecodeOnePage", 1);
    appendAfter(state, 40);
}
// Each iteration first fills a new picker with 40 pages off the clock, so the fixed count keeps
// the run's length bounded.
BENCHMARK(BM_AppendPageAt2000)->Unit(benchmark::kMicrosecond)->Iterations(10);
// The same page as the first one: what building its rows costs alone.
void BM_AppendFirstPage(benchmark::State& state) { appendAfter(state, 0); }
BENCHMARK(BM_AppendFirstPage)->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this check returns false when no display can be opened, which leaves room
    // for a message and an exit code of 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "job_import_picker_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is made here, so gtkmm's own type and wrapper tables have to be set up
    // by hand before the first gtkmm widget is created.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

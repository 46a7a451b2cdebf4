// The memory views over a scope of 2,000 memories and a review queue of 1,000
// items. Goals: the queue read from its body at most 1.5 times parsing the
// same body; a search keystroke's filter, and the grid after its debounce, at
// most 3 times raw substring matching over the same names and contents; the
// grid's first frame at 1460 px under 100 ms; a scroll frame under 16 ms; the
// review section opened on 1,000 items under 100 ms.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 13,14 build-rel/bench/memory_views_bench --benchmark_repetitions=5
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/widgets.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/widgets/memory_review_section.h"
#include "vondi_common/memory/widgets/memory_tab_view.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Times the parts of the memory views one by one: reading the queue's JSON, filtering by search
// text, the grid's first, scrolled and searched frames, and the opening of the review section.
// queueBody() and scope() each build their data once and hand out a reference, so benchmarks that
// share them work on the same input. The widget benchmarks put their view into a Host's overlay
// layer and report times they set themselves; the others are timed by the library. A raw parse and
// a raw substring search are the yardsticks, passed by name to goalWithin. main() installs fonts
// and theme before the benchmarks run.
const std::string& queueBody() {
    static const std::string body = [] {
        vondi::Json memories = vondi::Json::array(), fragments = vondi::Json::array(), claims = vondi::Json::array();
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i);
            // The 1,000 items are dealt out in turn, which gives 334 memories, 333 fragments and
            // 333 claims.
            if (i % 3 == 0) {
                memories.push_back(vondi::Json::object(
                    {{"id", "m" + n}, {"origin", "DREAM"}, {"reviewState", "NEEDS_REVIEW"}, {"name", "Note " + n},
                     {"content", "Inferred from jobs " + n + " and " + std::to_string(i + 1)},
                     {"createdAt", "2026-01-05T10:00:00Z"}, {"updatedAt", "2026-01-06T10:00:00.123456+13:00"}}));
            } else if (i % 3 == 1) {
                fragments.push_back(vondi::Json::object({{"id", "f" + n}, {"memoryId", "m1"}, {"memoryName", "Units"},
                                                         {"content", "Volumes in m³ " + n}, {"origin", "AGENT"},
                                                         {"createdAt", "2026-01-05T10:00:00Z"}}));
            } else {
                // In this branch i % 3 is 2, so i % 9 + 1 takes just the values 3, 6 and 9: i = 2
                // gives 3, 5 gives 6, 8 gives 9, and 11 gives 3 again.
                claims.push_back(vondi::Json::object({{"id", "c" + n}, {"ownerId", "u1"}, {"record", "Client"},
                                                      {"heading", "Prefers"}, {"subject", "s"},
                                                      {"claim", "Quotes by mail " + n}, {"kind", "PREFERENCE"},
                                                      {"support", i % 9 + 1}, {"status", "PENDING"}}));
            }
        }
        return vondi::Json::object({{"memories", memories}, {"fragments", fragments}, {"claims", claims}}).dump();
    }();
    return body;
}

void BM_ParseQueueBody(benchmark::State& state) {
    for (auto _ : state) {
        vondi::Json json = vondi::Json::parse(queueBody());
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseQueueBody)->Unit(benchmark::kMillisecond);

void BM_ReadReviewQueue(benchmark::State& state) {
    for (auto _ : state) {
        vondi::MemoryReviewQueue queue = vondi::readMemoryReviewQueue(queueBody());
        benchmark::DoNotOptimize(queue);
    }
    // Both runs start from the text of queueBody(), so the limit covers the parsing as well as
    // filling the queue's own types.
    quillory::bench::goalWithin(state, "BM_ParseQueueBody", 1.5);
}
BENCHMARK(BM_ReadReviewQueue)->Unit(benchmark::kMillisecond);

// Built on the first call and kept for the whole run. Inside Host the member called scope hides
// this function; gridParams stands outside Host and so gets the list.
const std::vector<vondi::Memory>& scope() {
    static const std::vector<vondi::Memory> memories = [] {
        std::vector<vondi::Memory> out;
        for (int i = 0; i < 2000; ++i) {
            vondi::Memory m;
            m.id = "mem-" + std::to_string(i);
            m.name = "Tender note " + std::to_string(i);
            // The clause number repeats every 40 memories, so each number from 0 to 39 stands in
            // 50 of them.
            m.content = "Clause " + std::to_string(i % 40) + " of the tender schedule; rates as agreed on site.";
            m.description = i % 2 ? "From the site meeting" : "";
            // Origins cycle through HUMAN, DREAM and AGENT while every second memory has a
            // description, so the mix repeats after six.
            m.origin = i % 3 == 0 ? "HUMAN" : i % 3 == 1 ? "DREAM" : "AGENT";
            m.createdAt = vondi::DateTime::utc(2026, 1, 5, 10);
            m.updatedAt = vondi::DateTime::utc(2026, 1, 6, 10);
            m.updatedAtText = "2026-01-06T10:00:00Z";
            out.push_back(std::move(m));
        }
        return out;
    }();
    return memories;
}

void BM_RawSubstringMatch(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const vondi::Memory& m : scope()) {
            // The needle is in lower case and the contents write "Clause", so no search hits: each
            // name and each content is scanned to its end, and hits stays 0.
            if (m.name.find("clause 3") != std::string::npos || m.content.find("clause 3") != std::string::npos) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RawSubstringMatch)->Unit(benchmark::kMicrosecond);

void BM_SearchFilter(benchmark::State& state) {
    // None of the names that scope() makes is in this set, so it takes no memory out of the
    // result.
    const std::set<std::string> hidden = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};
    // Made once when the list arrives, as the grid does.
    const vondi::MemorySearchText text = vondi::memorySearchText(scope(), hidden);
    for (auto _ : state) {
        // The query is prepared anew in each pass, as a keystroke would bring a new one, while the
        // text above is reused. As a plain substring "Clause 3" stands in the contents numbered 3
        // and 30 to 39: 11 in 40, or 550 of the 2,000.
        auto shown = vondi::filterMemories(text, vondi::memorySearchQuery("Clause 3"));
        benchmark::DoNotOptimize(shown);
    }
    quillory::bench::goalWithin(state, "BM_RawSubstringMatch", 3);
}
BENCHMARK(BM_SearchFilter)->Unit(benchmark::kMicrosecond);


// A window with the overlay layer the hover previews open in.
struct Host {
    // Declared first and so destroyed last, after the scope that was made from it.
    engine::ProviderContainer container;
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(container);
    std::unique_ptr<Gtk::Window> window = std::make_unique<Gtk::Window>();
    engine::ui::OverlayLayer* layer = Gtk::manage(new engine::ui::OverlayLayer());

    Host(int width, int height) {
        window->add(*layer);
        window->set_default_size(width, height);
        window->resize(width, height);
        window->show_all();
        settle();
    }
    // The window goes first and takes its views along while the scope whose ref they were built
    // from still exists. settle() then runs what their removal queued, and only after that is the
    // scope released.
    ~Host() {
        window.reset();
        settle();
        scope.reset();
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
};

// Holds the names of BM_SearchFilter's local set; change both together, or the filter and the grid
// are measured with different exclusions.
const std::set<std::string> kHidden = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};

// The list is handed over as loaded data and the callbacks do nothing or return a ready future, so
// no loading or saving enters the frame times.
vondi::MemoryTabViewParams gridParams() {
    vondi::MemoryTabViewParams p;
    p.memories = engine::AsyncValue<std::vector<vondi::Memory>>::data(scope());
    p.canEdit = true;
    p.title = "My Memory";
    p.onOpen = [](const vondi::Memory&) {};
    p.onRefresh = [] {};
    p.onAdd = [] {};
    p.onDelete = [](const vondi::Memory&) { return engine::makeReadyFuture(); };
    p.hiddenNames = kHidden;
    return p;
}

// The grid shown and painted with its rows laid out in the columns of its width.
vondi::MemoryTabView* showGrid(Host& host) {
    auto* view = Gtk::manage(new vondi::MemoryTabView(host.scope->ref(), gridParams()));
    host.layer->setContent(*view);
    view->show();
    // The columns follow the first allocation; the frame that counts is the one showing them.
    do {
        // Paints at least once and goes on until the column count fits the allocated width, the
        // rows can hold all the cards and at least one row is built. For 2,000 cards in 3 columns
        // that takes 667 rows: 666 * 3 = 1,998 would still fall short.
        quillory::bench::painted(*view);
    } while (view->columns() != vondi::memoryGridColumns(view->get_allocated_width()) ||
             view->grid().rowCount() * static_cast<std::size_t>(view->columns()) < view->shownIds().size() ||
             view->grid().builtCount() == 0);
    return view;
}

void BM_GridFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host(1460, 900);
    int columns = 0;
    std::size_t built = 0;
    for (auto _ : state) {
        const auto start = quillory::bench::FrameClock::now();
        auto* view = showGrid(host);
        // showGrid makes the parameters and the view and waits for the frame, so all of that is in
        // the time. The two counts below have to be read before the view is destroyed.
        state.SetIterationTime(std::chrono::duration<double>(quillory::bench::FrameClock::now() - start).count());
        columns = view->columns();
        built = view->grid().builtCount();
        gtk_widget_destroy(GTK_WIDGET(view->gobj()));
        Host::settle();
    }
    state.counters["columns"] = columns;
    state.counters["rows_built"] = static_cast<double>(built);
}
BENCHMARK(BM_GridFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Scroll frames with the pointer over the grid (range 1: hover previews open
// as cards pass under it, as under a wheel) or away from it (range 0).
void BM_GridScrollFrame(benchmark::State& state) {
    Host host(1460, 900);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // Range 1 puts the pointer at 700, 500, inside a 1460 by 900 window at the screen's origin.
    // Range 0 puts it at 1900, 1070, outside such a window but still on the 1920 by 1080 screen of
    // the run command. It moves before the grid is made, so the position holds from the first
    // frame.
    gdk_device_warp(pointer, gdk_screen_get_default(), state.range(0) ? 700 : 1900, state.range(0) ? 500 : 1070);
    Host::settle();
    auto* view = showGrid(host);
    auto& grid = view->grid();
    double worst = 0;
    double offset = 0;
    for (auto _ : state) {
        offset += 240;
        // Past the end the next step goes back to the top, and that long jump is measured like the
        // other frames. Without reaching the end, 200 steps of 240 cover 48,000 pixels.
        if (offset > grid.maxOffset()) offset = 0;
        const double seconds = quillory::bench::workSeconds(*view, [&] { grid.scrollToOffset(offset); });
        // The reported time is a mean over the frames, in which one slow frame would disappear;
        // this keeps the slowest, in milliseconds.
        worst = std::max(worst, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_frame_ms"] = worst;
    quillory::bench::goalMs(state, 16);
}
BENCHMARK(BM_GridScrollFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The debounce's end on the virtual clock: the filter, the rows re-keyed and
// the next frame, beside raw matching over the same scope.
void BM_GridAfterSearch(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawSubstringMatch", 3);
    // Made before the Host, so it is in place when the grid is built and is removed only after the
    // Host is gone.
    engine::ScopedVirtualClock clock;
    Host host(1460, 900);
    auto* view = showGrid(host);
    auto* field = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*view, "memory-search-field"));
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    // Narrowing and widening in turn, so every query changes the cards shown.
    const char* texts[] = {"Clause 3", "Clause 1", "tender note 1"};
    int n = 0;
    // Taken after the first frame, so the cards made for showGrid are left out of the count per
    // search.
    const std::size_t builtBefore = view->cardsBuilt();
    for (auto _ : state) {
        // Setting the text happens before the measured part. Only the step of 300 ms on the
        // virtual clock, which lets the debounce run out without real waiting, is inside
        // workSeconds with what follows from it.
        field->set_text(texts[n++ % 3]);
        state.SetIterationTime(quillory::bench::workSeconds(
            *view, [&] { (*clock).advance(std::chrono::milliseconds(300)); }));
    }
    // Thirty iterations end on texts[29 % 3], which is "tender note 1", so this is that query's
    // count. Names numbered 1, 10 to 19, 100 to 199 and 1000 to 1999 contain it when case is
    // ignored: 1,111 in all.
    state.counters["shown"] = static_cast<double>(view->shownIds().size());
    // Cards made a search; the others moved to their new rows as they were.
    state.counters["cards_built_per_search"] =
        static_cast<double>(view->cardsBuilt() - builtBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridAfterSearch)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_ReviewSectionOpen(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host(1000, 900);
    vondi::MemoryReviewSectionParams p;
    // The queue is decoded once here, before the loop, so reading the JSON is no part of the
    // opening time.
    p.queue = engine::AsyncValue<vondi::MemoryReviewQueue>::data(vondi::readMemoryReviewQueue(queueBody()));
    p.onReview = [](const std::string&, bool, vondi::MemoryReviewKind, std::optional<std::string>) {
        return engine::makeReadyFuture();
    };
    p.onRetry = [] {};
    p.canReview = true;
    auto* section = Gtk::manage(new vondi::MemoryReviewSection(host.scope->ref(), std::move(p)));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->pack_start(*section, false, false);
    host.layer->setContent(*column);
    column->show();
    quillory::bench::painted(*section);
    auto* expander = dynamic_cast<Gtk::Expander*>(testing_support::findByName(*section, "memory-needs-review"));
    if (!expander) {
        state.SkipWithError("no review section");
        return;
    }
    std::size_t built = 0;
    for (auto _ : state) {
        // Until the frame that shows the built rows.
        const auto start = quillory::bench::FrameClock::now();
        expander->set_expanded(true);
        int frames = 0;
        do {
            // Repaints until the row list exists and has built a row, but at most 20 times, so an
            // opening that builds nothing still comes to an end.
            quillory::bench::painted(*section);
        } while ((!section->rowList() || section->rowList()->builtCount() == 0) && ++frames < 20);
        state.SetIterationTime(std::chrono::duration<double>(quillory::bench::FrameClock::now() - start).count());
        // Read while the section is open. Closing it, painting and settling then follow outside
        // the time, so the next iteration starts from a closed section at rest.
        if (section->rowList()) built = section->rowList()->builtCount();
        expander->set_expanded(false);
        quillory::bench::painted(*section);
        Host::settle();
    }
    state.counters["rows_built"] = static_cast<double>(built);
}
BENCHMARK(BM_ReviewSectionOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv);
    vondi::registerIconFonts(MEMORY_VIEWS_BENCH_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, false, 1);
    vondi::installAppTheme(theme);
    // Stays on the stack until main returns and so covers the widgets of all benchmarks; it has to
    // exist before RunSpecifiedBenchmarks creates the first one.
    vondi::AppThemeForNewWidgets newWidgets(theme);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

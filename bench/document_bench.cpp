// Document components off screen: a record list of 1,000 records folded to 6
// should build in under 2 ms and lay out opened in under 50 ms (the tiles past
// the first screenful are built on idle turns); 200 texts with
// five references each should lay out and paint in under 16 ms (one frame).
// The plain-label run is the toolkit's own share: as many wrapping GtkLabels
// with the same words, measured and painted the same way.
//
//   xvfb-run -a build/bench/document_bench

#include "bench/bench_goal.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;

void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::vector<DocRecord> records(int count) {
    std::vector<DocRecord> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.push_back({.key = "record_" + std::to_string(i),
                       .title = "Record " + std::to_string(i),
                       .subtitle = "Sheet A-" + std::to_string(100 + i % 40),
                       .value = std::to_string(i * 3) + ".5 m²",
                       .onTap = [] {}});
    }
    return out;
}

// Lays the widget out at width and returns its height.
int layOut(Gtk::Widget& widget, int width) {
    int minimum = 0;
    int natural = 0;
    widget.get_preferred_height_for_width(width, minimum, natural);
    Gtk::Allocation allocation(0, 0, width, natural);
    widget.size_allocate(allocation);
    return natural;
}

void BM_RecordListFoldedBuild(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    const auto rows = records(1000);
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        auto* list = Gtk::manage(new DocRecordList({rows, 0xE0F9, "No records", 6}));
        window.add(*list);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        window.remove();
        delete list;
        drainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordListFoldedBuild)->Unit(benchmark::kMillisecond);

void BM_RecordListOpenLayout(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const auto rows = records(1000);
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::OffscreenWindow window;
        auto* list = Gtk::manage(new DocRecordList({rows, 0xE0F9, "No records", 6}));
        window.add(*list);
        window.show_all();
        drainLoop();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        list->folded()->toggle()->clicked();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(layOut(*list, 600));
        const auto t2 = std::chrono::steady_clock::now();
        state.counters["build_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["layout_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        window.remove();
        delete list;
        drainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordListOpenLayout)->Unit(benchmark::kMillisecond);

// The same list in a scrolled view 800 px high, as documents show it: the
// opening (the click and the frame after it), then until the tiles built on
// idle turns are all there and the loop is idle again.
void BM_RecordListOpenInAScrolledView(benchmark::State& state) {
    const auto rows = records(1000);
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::OffscreenWindow window;
        Gtk::ScrolledWindow scroller;
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(600, 800);
        auto* list = Gtk::manage(new DocRecordList({rows, 0xE0F9, "No records", 6}));
        scroller.add(*list);
        window.add(scroller);
        window.show_all();
        drainLoop();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        list->folded()->toggle()->clicked();
        benchmark::DoNotOptimize(layOut(scroller, 600));
        const auto t1 = std::chrono::steady_clock::now();
        drainLoop();
        const auto t2 = std::chrono::steady_clock::now();
        state.counters["open_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["all_built_ms"] = std::chrono::duration<double, std::milli>(t2 - t0).count();
        state.PauseTiming();
        window.remove();
        drainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordListOpenInAScrolledView)->Unit(benchmark::kMillisecond);

// 200 rows made by makeRow in a column 600 px wide, laid out and painted;
// the rows' construction is timed only when timeBuild.
void rowsLayOutAndPaint(benchmark::State& state, const std::shared_ptr<const DocResolve>& resolve, bool timeBuild,
                        const std::function<Gtk::Widget*(int)>& makeRow) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 800);
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::OffscreenWindow window;
        Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
        if (resolve) provideDocReferences(box, resolve);
        window.add(box);
        window.show_all();
        drainLoop();
        if (timeBuild) state.ResumeTiming();
        for (int i = 0; i < 200; ++i) {
            Gtk::Widget* row = makeRow(i);
            box.pack_start(*row, Gtk::PACK_SHRINK);
            row->show();
        }
        if (!timeBuild) state.ResumeTiming();
        layOut(box, 600);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(box.gobj()), cr);
        cairo_destroy(cr);
        state.PauseTiming();
        for (Gtk::Widget* child : box.get_children()) delete child;
        window.remove();
        drainLoop();
        state.ResumeTiming();
    }
    cairo_surface_destroy(surface);
}

void BM_TextsLayOutAndPaint(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    const auto resolve = std::make_shared<const DocResolve>([](const std::string& id) -> std::optional<DocReference> {
        return DocReference{"Wall " + id.substr(2), [] {}};
    });
    rowsLayOutAndPaint(state, resolve, state.range(0) != 0, [](int i) -> Gtk::Widget* {
        return Gtk::manage(new DocText("From 0xa" + std::to_string(1000 + i) + " and 0xb1234 to {0x2c}, " +
                                       "then 0xc5678 past 0xd9abc to the end"));
    });
    state.counters["links"] = 200 * 5;
}
// build 0: layout and paint only; build 1: the texts' construction too.
BENCHMARK(BM_TextsLayOutAndPaint)->ArgName("build")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The toolkit's own cost: as many plain wrapping labels with the same words.
void BM_PlainLabelsLayOutAndPaint(benchmark::State& state) {
    rowsLayOutAndPaint(state, nullptr, false, [](int i) -> Gtk::Widget* {
        auto* label = Gtk::manage(new Gtk::Label("From Wall a" + std::to_string(1000 + i) +
                                                 " and Wall b1234 to Wall 2c, then Wall c5678 past Wall d9abc to the end"));
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        return label;
    });
}
BENCHMARK(BM_PlainLabelsLayOutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

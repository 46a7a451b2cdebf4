// A document of a 300-record RecordList, a 100-row FieldTable, a
// CommercialSummary and 20 paragraphs of prose. Targets: the first
// evaluation and paint in under 100 ms; a data update that changes one
// record's status in under 16 ms.
//
//   xvfb-run -a build/bench/remote_ui_records_bench

#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using namespace vondi;
using H = RemoteUiHostValue;

void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// parts is a bit mask, and 5 for instance gives the record list and the summary. The Divider is
// there whatever the mask, so each optional piece can begin with a comma and the children array
// stays valid JSON even with no piece chosen.
std::string document(int parts = 15) {
    std::string paragraphs;
    for (int i = 0; i < ((parts & 8) ? 20 : 0); ++i) {
        paragraphs += R"(, {"$": "widget", "name": "Paragraph", "args": {"text": "Paragraph )" + std::to_string(i) +
                      R"(: the **north wall** was measured at 3.2 × 2.4 m and the lining is *13 mm* board, fixed at 150 mm centres."}})";
    }
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Report", "args": {
        "title": "Bench", "children": [
        {"$": "widget", "name": "Divider"})" +
           std::string((parts & 1) ? R"(, {"$": "widget", "name": "RecordList", "args": {"data": {"$": "data", "path": ["records"]}}})" : "") +
           std::string((parts & 2) ? R"(, {"$": "widget", "name": "FieldTable", "args": {"data": {"$": "data", "path": ["fields"]}}})" : "") +
           std::string((parts & 4) ? R"(, {"$": "widget", "name": "CommercialSummary", "args": {"data": {"quantity": 4, "unit": "m2",
          "unit_price": "$12.50", "cost": "$50.00", "margin": "10%"}}})" : "") +
           paragraphs + "]}}}}";
}

// changed is the index of the one record marked DONE; -1 matches none and leaves all 300 OPEN.
// data(2) and data(-1) therefore differ in a single status, though each call builds a whole new
// tree.
RemoteUiHostDataPtr data(int changed) {
    H::List records;
    for (int i = 0; i < 300; ++i) {
        records.push_back(H::Map{{std::string("id"), H("r" + std::to_string(i))},
                                 {std::string("label"), H("Record " + std::to_string(i))},
                                 {std::string("subtitle"), H("Level " + std::to_string(i % 4))},
                                 {std::string("status"), H(i == changed ? "DONE" : "OPEN")},
                                 {std::string("priority"), H(i % 3 ? "low" : "high")}});
    }
    H::List fields;
    for (int i = 0; i < 100; ++i)
        fields.push_back(H::Map{{std::string("label"), H("Field " + std::to_string(i))},
                                {std::string("value"), H(i * 1.25)}});
    return std::make_shared<const RemoteUiHostData>(
        RemoteUiHostData{{"records", H(std::move(records))}, {"fields", H(std::move(fields))}});
}

// The order of the members matters. The scope is built on the container, and destruction runs in
// reverse, so the scroller and any view still in it go before the scope that the view was given.
struct Stage {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::Window window;
    Gtk::ScrolledWindow scroll;
    RemoteUiDocumentViewInputs inputs;
    explicit Stage(int parts = 15) {
        window.set_default_size(1280, 800);
        window.add(scroll);
        window.show_all();
        inputs.document = testing_support::compileRemoteUiDocument(document(parts));
        inputs.data = data(-1);
        // The empty window gets its first layout here, before a benchmark starts its clock.
        drainLoop();
    }
};

// range 0: which parts (1 records, 2 fields, 4 the summary, 8 prose); the goal is all of them.
void BM_RecordsFieldsProseFirstPaint(benchmark::State& state) {
    // Runs with a single part have no goal; they show what that part costs by itself.
    if (state.range(0) == 15) quillory::bench::goalMs(state, 100);
    Stage stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The stage keeps its inputs, so each pass builds a new view from the same compiled
        // document and the same data, and compiling is not in the time.
        auto* view = Gtk::manage(new RemoteUiDocumentView(stage.scope.ref(), stage.inputs));
        stage.scroll.add(*view);
        view->show_all();
        drainLoop();
        // The view is destroyed off the clock, and the scroller is free for the next one.
        state.PauseTiming();
        stage.scroll.remove();
        drainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordsFieldsProseFirstPaint)->ArgName("parts")->Arg(15)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_OneRecordStatusUpdate(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Stage stage;
    auto* view = Gtk::manage(new RemoteUiDocumentView(stage.scope.ref(), stage.inputs));
    stage.scroll.add(*view);
    view->show_all();
    // The first build and paint are finished here, so the loop times updates of a view already on
    // screen.
    drainLoop();
    int round = 0;
    for (auto _ : state) {
        RemoteUiDocumentViewInputs next = stage.inputs;
        state.PauseTiming();
        // Odd rounds mark record 2 DONE and even rounds put it back to OPEN. As the view starts
        // from data(-1), each pass changes exactly one record; the same content twice in a row
        // would leave the update nothing to change.
        next.data = data(++round % 2 ? 2 : -1);
        state.ResumeTiming();
        // next was copied from the stage's inputs, so it carries the same document and only the
        // data is new. Making that data was paused out; the update and the events it queues are
        // timed.
        view->update(std::move(next));
        drainLoop();
    }
}
BENCHMARK(BM_OneRecordStatusUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    // Has to come after GTK's own start and before the first Stage, whose members are gtkmm
    // widgets.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Compiled documents. Targets: decoding and registering a 1 MiB library in
// under 10 ms; the first evaluation of a 2,000-instance document, headless,
// in under 5 ms; replacing one dataset of that document and updating its
// widgets (texts changed in place) in under 16 ms.
//
//   xvfb-run -a build/bench/remote_ui_bench

#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_walk.h"
#include "vondi_common/remote_ui/tests/remote_ui_test_library.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using namespace vondi;

// FALSE keeps the iteration from blocking, so this returns as soon as no source is ready.
void drainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Filler components until the bytes reach about size.
std::string largeLibrary(std::size_t size) {
    // root refers only to Part0; the later parts are there for their size.
    std::string json = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
        "args": {"children": [{"$": "widget", "name": "Part0"}]}})";
    // The length is tested before a part is added, so the text ends at most one part, plus the
    // closing braces, beyond size. Each part brings its own leading comma.
    for (int i = 0; json.size() < size; ++i) {
        json += ", \"Part" + std::to_string(i) + R"(": {"$": "widget", "name": "Column", "args": {"children": [
            {"$": "widget", "name": "Text", "args": {"text": {"$": "data", "path": ["page", "rows", )" +
                std::to_string(i) + R"(, "label"]}, "note": "filler text of the part to make it larger"}},
            {"$": "loop", "over": {"$": "data", "path": ["page", "rows"]}, "body": {"$": "widget", "name": "Text",
              "args": {"text": {"$": "item", "path": ["label"]}}}}]}})";
    }
    // Closes the components object and then the document.
    return json + "}}";
}

// A Column of 1,999 Texts, one per row: 2,000 instances.
const char* const kRowsDocument = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
    "args": {"children": [{"$": "loop", "over": {"$": "data", "path": ["page", "rows"]},
      "body": {"$": "widget", "name": "Row", "args": {"label": {"$": "item", "path": ["label"]}}}}]}},
    "Row": {"$": "widget", "name": "Text", "args": {"text": {"$": "arg", "path": ["label"]}}}}})";

// 1,999 rows, which with the Column around them make 2,000 instances. The result is the content of
// "page"; the caller adds that key, whereas hostRows() below includes it.
RemoteUiValue rowsValue(const std::string& prefix) {
    RemoteUiList rows;
    for (int i = 0; i < 1999; ++i) rows.push_back(RemoteUiMap{{"label", prefix + std::to_string(i)}});
    return RemoteUiMap{{"rows", std::move(rows)}};
}

RemoteUiHostDataPtr hostRows(const std::string& prefix) {
    RemoteUiHostValue::List rows;
    for (int i = 0; i < 1999; ++i) {
        rows.push_back(RemoteUiHostValue::Map{{std::string("label"), RemoteUiHostValue(prefix + std::to_string(i))}});
    }
    return std::make_shared<const RemoteUiHostData>(
        RemoteUiHostData{{"page", RemoteUiHostValue::Map{{std::string("rows"), RemoteUiHostValue(std::move(rows))}}}});
}

void BM_DecodeAndRegisterOneMebibyte(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    // The JSON text is about a third longer than the bytes.
    const std::vector<std::uint8_t> bytes = testing_support::compileRemoteUiLibrary(largeLibrary(1400u << 10));
    for (auto _ : state) {
        // A new runtime in each iteration, so each registration starts from nothing.
        RemoteUiRuntime runtime;
        // The document imports "quillory" and uses just these two widgets of it.
        runtime.registerLocalLibrary("quillory", {"Column", "Text"});
        runtime.registerLibrary("document", bytes);
        benchmark::DoNotOptimize(runtime.hasLibrary("document"));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeAndRegisterOneMebibyte)->Unit(benchmark::kMillisecond);

// What a builder reads: each argument once as a text, and the children.
std::int64_t readAsBuilders(const RemoteUiInstance& instance) {
    std::int64_t instances = 1;
    for (const std::string& name : instance.source().argumentNames()) {
        benchmark::DoNotOptimize(instance.source().text({name}));
        for (const RemoteUiInstance& child : instance.source().children({name})) instances += readAsBuilders(child);
    }
    return instances;
}

// range 0: read as builders read; range 1: the recording walk (every read kind, lists entered).
void BM_FirstEvaluationHeadless(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    auto runtime = std::make_shared<RemoteUiRuntime>();
    runtime->registerLocalLibrary("quillory", {"Column", "Text"});
    runtime->registerLibrary("document", testing_support::compileRemoteUiLibrary(kRowsDocument));
    // The session, with its runtime and data store, is shared by the iterations, while the
    // evaluation is created anew in each, so what is timed is a first evaluation.
    auto session = std::make_shared<RemoteUiSession>();
    session->runtime = runtime;
    session->store = std::make_shared<RemoteUiDataStore>(RemoteUiMap{{"page", rowsValue("row ")}});
    std::int64_t instances = 0;
    for (auto _ : state) {
        RemoteUiEvaluation evaluation(session);
        const auto root = evaluation.show("document", "root");
        if (state.range(0) == 0) {
            instances = readAsBuilders(*root);
        } else {
            RemoteUiWalkTally tally;
            walkRemoteUiInstance(*root, false, tally);
            instances = tally.instances;
        }
    }
    state.counters["instances"] = static_cast<double>(instances);
}
// Registers two runs, walk:0 for readAsBuilders() and walk:1 for the recording walk, which are
// reported separately.
BENCHMARK(BM_FirstEvaluationHeadless)->ArgName("walk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplaceOneDatasetAndUpdate(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    window.set_default_size(800, 600);
    Gtk::ScrolledWindow scroll;
    window.add(scroll);
    RemoteUiDocumentViewInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(kRowsDocument);
    inputs.data = hostRows("row ");
    inputs.localLibrary = remote_ui_test::testLibrary;
    auto* view = Gtk::manage(new RemoteUiDocumentView(scope.ref(), inputs));
    scroll.add(*view);
    window.show_all();
    drainLoop();
    // Both datasets are built before the loop, so making them is not timed. They take turns, and
    // since "row ", "first " and "second " differ, each update changes all 1,999 texts.
    const RemoteUiHostDataPtr data[] = {hostRows("first "), hostRows("second ")};
    int turn = 0;
    for (auto _ : state) {
        inputs.data = data[turn++ % 2];
        view->update(inputs);
        // Inside the timed part on purpose: the update may leave layout and drawing to the main
        // loop, and that work belongs to its cost.
        drainLoop();
    }
    // Shows 1 when the view ended on its error display, in which case the times don't describe
    // updating the rows.
    state.counters["error"] = view->showingError() ? 1 : 0;
    window.hide();
    // scroll is a local and not managed, so it is taken out of the window before both go out of
    // scope.
    window.remove();
    drainLoop();
}
BENCHMARK(BM_ReplaceOneDatasetAndUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    // Sets up gtkmm's wrapper tables, which a Gtk::Main object would otherwise do;
    // BM_ReplaceOneDatasetAndUpdate creates gtkmm widgets and depends on it.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

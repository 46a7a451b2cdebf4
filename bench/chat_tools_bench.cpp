// The tool timeline's cost against the parse it cannot avoid. Goals: the
// preview and flags of a 5 MB JSON output (worked out once per part) within
// 1.5x one vondi::Json::parse of the same text, measured in the same run;
// 500 finished tool entries with 2 KB outputs built under 50 ms on one core.
//   xvfb-run -a build/bench/chat_tools_bench

#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <string>

namespace {

using namespace vondi;

// Shape 0: one long log under "output"; shape 1: a long list of search results.
std::string bigOutput(int shape, std::size_t size) {
    // The log loop tests the size before each append, so the log ends less than one line past the
    // requested size. dump() then adds the object around it and writes each newline as two
    // characters, so the text parsed is a little larger still.
    if (shape == 0) {
        std::string log;
        for (int i = 0; log.size() < size; ++i)
            log += "step " + std::to_string(i) + ": priced 12 boards for the east wall at 18.50 each\n";
        return Json::object({{"success", true}, {"output", log}}).dump();
    }
    Json results = Json::array();
    // The size here is an estimate of 70 bytes a row, which spares dumping the array to measure
    // it. A request for 5 << 20 bytes gives 74,899 rows, with rates that cycle from 18.5 to 24.5.
    std::size_t approx = 0;
    for (int i = 0; approx < size; ++i) {
        results.push_back(Json::object({{"id", i},
                                        {"title", "Board " + std::to_string(i)},
                                        {"rate", 18.5 + i % 7},
                                        {"tags", Json::array({"timber", "east", "wall"})}}));
        approx += 70;
    }
    return Json::object({{"results", results}}).dump();
}

// Builds a completed call with its output already in place. The strings come by value and are
// moved in, so a temporary output of 5 MB is not copied on the way, while a named one is copied
// once at the call.
Part toolCall(std::string id, std::string name, std::string output) {
    Part part;
    part.id = std::move(id);
    part.type = PartType::tool;
    part.status = ToolPartState::completed;
    part.metadata = makeSharedJson(Json::object({{"duration_ms", 1200}}));
    part.createdAt = DateTime::now();
    ToolPartData tool;
    tool.name = std::move(name);
    tool.arguments = makeSharedJson(Json::object({{"query", "east wall boards"}}));
    tool.output = std::move(output);
    part.tool = std::move(tool);
    return part;
}

void BM_RawParseOf5MB(benchmark::State& state) {
    // The text is made before the loop, so only the parse is timed.
    const std::string text = bigOutput(static_cast<int>(state.range(0)), 5 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RawParseOf5MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreviewAndFlagsOf5MB(benchmark::State& state) {
    // The baseline is found by its name as a string: renaming BM_RawParseOf5MB means changing it
    // here too. Both benchmarks take the same shapes and size, so their texts are identical.
    quillory::bench::goalWithin(state, "BM_RawParseOf5MB", 1.5);
    const Part part = toolCall("big", "do_product_search", bigOutput(static_cast<int>(state.range(0)), 5 << 20));
    for (auto _ : state) benchmark::DoNotOptimize(chat_tools::summarizeToolPart(part, *part.tool));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.tool->output->size()));
}
BENCHMARK(BM_PreviewAndFlagsOf5MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string twoKilobyteOutput() {
    // Written by hand as JSON, which works because the sentence holds nothing that needs escaping.
    // The opening is 12 bytes and the sentence 33, so 61 repeats pass the limit at 2,025 bytes,
    // and the tail brings it to 2,045.
    std::string output = "{\"message\":\"";
    while (output.size() < 2000) output += "Priced boards for the east wall. ";
    return output + "\",\"files\":[\"a\",\"b\"]}";
}

// The floor under the entries below: one parse of each of the 500 outputs.
void BM_RawParseOf500TwoKilobyteOutputs(benchmark::State& state) {
    const std::string output = twoKilobyteOutput();
    for (auto _ : state)
        for (int i = 0; i < 500; ++i) benchmark::DoNotOptimize(Json::parse(output));
}
BENCHMARK(BM_RawParseOf500TwoKilobyteOutputs)->Unit(benchmark::kMillisecond);

void BM_FiveHundredSummaries(benchmark::State& state) {
    // One part serves all 500 calls, so an iteration here stands beside one of
    // BM_RawParseOf500TwoKilobyteOutputs.
    const Part part = toolCall("s", "bash", twoKilobyteOutput());
    for (auto _ : state)
        for (int i = 0; i < 500; ++i) benchmark::DoNotOptimize(chat_tools::summarizeToolPart(part, *part.tool));
}
BENCHMARK(BM_FiveHundredSummaries)->Unit(benchmark::kMillisecond);

void BM_FiveHundredFinishedEntries(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    AppThemeForNewWidgets newWidgets(theme);
    // The container is declared before the scope that refers to it, so it is destroyed after it.
    // Both outlive every entry built below.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    const std::string output = twoKilobyteOutput();
    int round = 0;
    for (auto _ : state) {
        // Making the parts copies the 2 KB output 500 times, which is not part of an entry's cost
        // and stays untimed.
        state.PauseTiming();
        // Fresh ids each round: nothing comes from the summaries kept before.
        std::vector<Part> parts;
        for (int i = 0; i < 500; ++i)
            parts.push_back(toolCall("p" + std::to_string(round) + "_" + std::to_string(i), i % 2 ? "read" : "bash",
                                     output));
        // The round is part of each id: the eighth part of the third round is "p2_7", and its odd
        // index makes it a "read" call.
        ++round;
        Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
        state.ResumeTiming();
        for (Part& part : parts)
            box.pack_start(*Gtk::manage(new ChatToolTimelineEntry(scope.ref(), "tool_" + part.id, std::move(part))),
                           Gtk::PACK_SHRINK);
        state.PauseTiming();
        // Removing the managed entries releases them while the clock is stopped. Left in the box,
        // they would be destroyed with it at the end of the body, after timing has resumed.
        // get_children() returns its own vector, so the removals do not disturb the loop.
        for (Gtk::Widget* child : box.get_children()) box.remove(*child);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FiveHundredFinishedEntries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false without a display, so the hint can be printed. It also
    // takes GTK's own options out of argv before the benchmark library reads the rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_tools_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C call, so gtkmm's type and wrapper tables still have to be set
    // up before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

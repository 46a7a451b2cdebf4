// The chat panel's transcript at 2,000 messages (markdown answers, tool calls
// that fold, reasoning): the keyed timeline assembled for an administrator,
// the transcript list reconciled with nothing changed (what a token notice
// costs the list) and with one new message at the newest end. Goal: each
// under one 16 ms frame.
//   xvfb-run -a build/bench/chat_transcript_bench

#include "engine/state/scopes.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vondi;
using Clock = std::chrono::steady_clock;
using namespace vondi::chat_assembly;

Part finishedTool(const std::string& callId) {
    Part part;
    part.id = "p_" + callId;
    part.type = PartType::tool;
    part.status = ToolPartState::completed;
    part.metadata = makeSharedJson(Json::object({{"duration_ms", 120}}));
    ToolPartData tool;
    tool.toolCallId = callId;
    tool.name = "read";
    tool.output = "12 boards";
    part.tool = tool;
    return part;
}

std::vector<ChatMessage> session(int count) {
    std::vector<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        m.id = "m" + std::to_string(i);
        m.role = i % 2 ? "assistant" : "user";
        m.content = i % 2 ? "The **east wall** needs `12` boards and *two* coats.\n\n- first\n- second" : "And the screws?";
        if (i % 2) {
            Part text;
            text.id = "t" + std::to_string(i);
            text.type = PartType::text;
            text.text = m.content;
            Part reasoning;
            reasoning.id = "r" + std::to_string(i);
            reasoning.type = PartType::reasoning;
            reasoning.text = "Count the boards first.";
            m.parts = makeSharedList(std::vector<Part>{text, reasoning, finishedTool("a" + std::to_string(i)),
                                                       finishedTool("b" + std::to_string(i))});
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

std::vector<ChatTranscriptRow> rowsFor(const std::vector<TimelineItem>& items) {
    std::vector<ChatTranscriptRow> rows;
    rows.reserve(items.size());
    for (const TimelineItem& item : items) {
        rows.push_back({item.key, [key = item.key] { return Gtk::manage(new Gtk::Label(key)); }, {}});
    }
    return rows;
}

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The list builds the rows near the viewport over its first frames: wait
// until no new row comes for a few frames (at most a second).
void settleWindow(ChatTranscriptList& list) {
    std::size_t last = list.createdCount();
    int still = 0;
    for (int i = 0; i < 60 && still < 5; ++i) {
        settle();
        g_usleep(16000);
        still = list.createdCount() == last ? still + 1 : 0;
        last = list.createdCount();
    }
}

void BM_AssembleTimeline2000(benchmark::State& state) {
    const std::vector<ChatMessage> messages = session(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildHistoricalTimeline(messages, SessionRuntimeStatus::running, true));
    }
}
BENCHMARK(BM_AssembleTimeline2000)->Unit(benchmark::kMillisecond);

struct ListSetting {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    ChatTranscriptList* list = nullptr;

    ListSetting() {
        window.set_default_size(480, 800);
        list = Gtk::manage(new ChatTranscriptList(scope.ref()));
        window.add(*list);
        window.show_all();
    }
};

void BM_ReconcileUnchanged2000(benchmark::State& state) {
    ListSetting s;
    const std::vector<TimelineItem> items = buildHistoricalTimeline(session(2000), SessionRuntimeStatus::idle, true);
    s.list->setRows(rowsFor(items));
    settleWindow(*s.list);
    const std::size_t built = s.list->createdCount();
    for (auto _ : state) {
        s.list->setRows(rowsFor(items));
        settle();
    }
    if (s.list->createdCount() != built) state.SkipWithError("an unchanged row was built again");
}
BENCHMARK(BM_ReconcileUnchanged2000)->Unit(benchmark::kMillisecond);

void BM_AppendOneMessage2000(benchmark::State& state) {
    ListSetting s;
    std::vector<ChatMessage> messages = session(2000);
    s.list->setRows(rowsFor(buildHistoricalTimeline(messages, SessionRuntimeStatus::idle, true)));
    settle();
    int next = 2000;
    // Where an append's time goes: the assembly, the reconcile, then layout and paint.
    double assembleMs = 0, reconcileMs = 0, settleMs = 0;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    for (auto _ : state) {
        ChatMessage m;
        m.id = "m" + std::to_string(next++);
        m.role = "assistant";
        m.content = "One more answer.";
        messages.push_back(std::move(m));
        Clock::time_point t = Clock::now();
        std::vector<ChatTranscriptRow> rows = rowsFor(buildHistoricalTimeline(messages, SessionRuntimeStatus::idle, true));
        assembleMs += since(t);
        t = Clock::now();
        s.list->setRows(std::move(rows));
        reconcileMs += since(t);
        t = Clock::now();
        settle();
        settleMs += since(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["assemble_ms"] = assembleMs / n;
    state.counters["reconcile_ms"] = reconcileMs / n;
    state.counters["layout_paint_ms"] = settleMs / n;
}
BENCHMARK(BM_AppendOneMessage2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_transcript_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

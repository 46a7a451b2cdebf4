// The session controller's event intake, event by event as the stream
// delivers them, on the virtual clock:
// - 10,000 "token" deltas of 40 bytes, one in ten a replay of an earlier one,
//   1 ms apart (goal: under 20 ms on one core, the streamed text exact);
// - 10,000 tool-part updates over a 500-part timeline, the updates going to
//   the 20 tool calls of the turn under way (goal: under 50 ms).
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/go_agent_event.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vondi {

struct ChatDispatchBenchTag;
// Gives the benchmarks a direct way into handleEvent, so an event reaches the controller with no
// stream or parser in front of it.
template <>
struct GoAgentSessionControllerProbe<ChatDispatchBenchTag> {
    static void handleEvent(GoAgentSessionController& c, const GoAgentEvent& event) { c.handleEvent(event); }
};

}  // namespace vondi

namespace {

using namespace vondi;
using Probe = GoAgentSessionControllerProbe<ChatDispatchBenchTag>;

constexpr int kEvents = 10000;

// Each iteration builds its own session, so no state carries over. The container is declared first
// because the controller's initialiser reads it, and dispose runs while the controller pointer is
// still held.
struct Session {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::shared_ptr<GoAgentSessionController> controller =
        container->read(goAgentSessionControllerProvider("bench").notifier());
    ~Session() { container->dispose(); }
    const GoAgentSessionState& state() const { return container->read(goAgentSessionControllerProvider("bench")); }
};

GoAgentEvent tokenEvent(std::int64_t sequence, std::string content, std::int64_t offset) {
    GoAgentEvent event;
    event.type = GoAgentEventType::token;
    event.sessionId = "s-1";
    event.sequence = sequence;
    event.content = std::move(content);
    event.streamOffset = offset;
    return event;
}

void BM_TokenDeltas(benchmark::State& state) {
    quillory::bench::goalMs(state, 20);
    engine::ScopedVirtualClock clock;
    std::mt19937 rng(2026);
    std::vector<GoAgentEvent> events;
    std::string expected;
    int fresh = 0;
    for (int i = 0; i < kEvents; ++i) {
        // The first event is fresh without a draw: the test on fresh comes first and also keeps
        // the modulo below from dividing by zero.
        bool replay = fresh > 0 && rng() % 10 == 0;
        // Deltas are numbered from 0. Delta 3 is forty times 'd' at offset 120, and its replay
        // repeats both under a new sequence number. Letters come round again every 26 deltas, so
        // the offset is what tells a replay from new text.
        int delta = replay ? static_cast<int>(rng() % fresh) : fresh++;
        std::string content(40, static_cast<char>('a' + delta % 26));
        if (!replay) expected += content;
        events.push_back(tokenEvent(i + 1, std::move(content), std::int64_t{delta} * 40));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>();
        // Folding starts at offset 0, which is where the first delta begins.
        session->controller->copyState({.streamFoldOffset = 0, .streamFoldValid = true});
        state.ResumeTiming();
        for (const GoAgentEvent& event : events) {
            Probe::handleEvent(*session->controller, event);
            clock->advance(engine::milliseconds(1));
        }
        // A further 75 ms, still timed, lets work due within that span run before the text is
        // compared.
        clock->advance(engine::milliseconds(75));
        state.PauseTiming();
        if (session->state().streamingMessage != expected) state.SkipWithError("streamed text differs");
        session.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_TokenDeltas)->Unit(benchmark::kMillisecond);

// What the virtual clock alone costs for the same 10,000 steps (each runs the
// main loop once): the part of BM_TokenDeltas that is the harness, not the fold.
void BM_VirtualClockSteps(benchmark::State& state) {
    engine::ScopedVirtualClock clock;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) clock->advance(engine::milliseconds(1));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_VirtualClockSteps)->Unit(benchmark::kMillisecond);

// The same index gives the same field values, so an update made from index 485 repeats the id
// "part-485" and the call id "call-485" of a part the timeline already holds.
Part runningToolPart(int index) {
    Part part;
    part.id = "part-" + std::to_string(index);
    part.messageId = "m-1";
    part.timelineOrder = "0000" + std::to_string(index);
    part.type = PartType::tool;
    part.status = ToolPartState::running;
    part.tool = ToolPartData{.toolCallId = "call-" + std::to_string(index), .name = "read_file"};
    part.tool->arguments = makeSharedJson(Json::object({{"file_name", "plan.pdf"}, {"pages", Json::array({2, 3})}}));
    return part;
}

void BM_ToolPartUpdates(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    engine::ScopedVirtualClock clock;
    constexpr int kParts = 500;
    constexpr int kTurnParts = 20;
    std::vector<Part> timeline;
    for (int i = 0; i < kParts; ++i) timeline.push_back(runningToolPart(i));
    // The last 20 parts, indexes 480 to 499, are the turn under way; they stand both in this list
    // and in the timeline.
    std::vector<Part> turn(timeline.end() - kTurnParts, timeline.end());
    std::vector<GoAgentEvent> events;
    std::mt19937 rng(7);
    for (int i = 0; i < kEvents; ++i) {
        GoAgentEvent event;
        event.type = GoAgentEventType::part;
        event.sessionId = "s-1";
        event.sequence = i + 1;
        // The draw of 0 to 19 lands on 480 to 499, so each update names a part that is already
        // present.
        event.part = runningToolPart(kParts - kTurnParts + static_cast<int>(rng() % kTurnParts));
        events.push_back(std::move(event));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>();
        session->controller->copyState(
            {.streamingParts = makeSharedList(turn), .toolTimelineParts = makeSharedList(timeline)});
        state.ResumeTiming();
        for (const GoAgentEvent& event : events) Probe::handleEvent(*session->controller, event);
        state.PauseTiming();
        // The size stays at 500 only if the updates replace parts; one appended part would make it
        // 501 and fail the run. The check and the teardown are both untimed.
        if (session->state().toolTimelineParts->size() != kParts) state.SkipWithError("timeline grew");
        session.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ToolPartUpdates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

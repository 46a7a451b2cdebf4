// The session controller's intake of 10,000 agent events during a run, as the
// stream delivers them: streamed "token" deltas, tool parts of the turn, and
// now and then a call of another tool (a change of the run activity). Once
// with the guided pane watching its four-field selection, rebuilt on each
// change, once with nobody watching; the pane's share is the difference
// (goal: at most 10 % of the dispatch alone).
#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "app/screens/assessments/tender/widgets/guided_running_card.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

// Needs no definition: the tag only selects the specialization below, which passes events straight
// to the controller's handleEvent with no stream involved.
struct GuidedPaneBenchTag;
template <>
struct GoAgentSessionControllerProbe<GuidedPaneBenchTag> {
    static void handleEvent(GoAgentSessionController& c, const GoAgentEvent& event) { c.handleEvent(event); }
};

}  // namespace vondi

namespace {

using namespace vondi;
using Probe = GoAgentSessionControllerProbe<GuidedPaneBenchTag>;

constexpr int kEvents = 10000;
constexpr const char* kKey = "bench-assessment";
const char* const kTools[] = {"read_file", "measure_pdf_geometry", "upsert_line_items", "do_rate_search",
                              "write_assessment_summary"};

// Builds the same 10,000 events each time: 20 tool calls (multiples of 500), 2,480 tool parts (the
// other multiples of 4) and 7,500 tokens. Sequence numbers run from 1 without gaps.
std::vector<GoAgentEvent> runEvents() {
    std::vector<GoAgentEvent> events;
    std::int64_t offset = 0;
    for (int i = 0; i < kEvents; ++i) {
        GoAgentEvent event;
        event.sessionId = "s-1";
        event.sequence = i + 1;
        // Tested before the multiples of 4, because every multiple of 500 is also one of those and
        // would otherwise become a part.
        if (i % 500 == 0) {
            // Another tool: the activity changes.
            event.type = GoAgentEventType::toolCall;
            // Steps through the five names so that neighbouring calls always differ: i = 0 gives
            // read_file, 500 gives measure_pdf_geometry, and 2500 is back at read_file.
            event.toolCall = ToolPartData{.toolCallId = "call-" + std::to_string(i), .name = kTools[(i / 500) % 5]};
        } else if (i % 4 == 0) {
            event.type = GoAgentEventType::part;
            Part part;
            // As i is a multiple of 4 here, i % 40 takes only the ten values 0, 4, ... 36, so the
            // same ten part ids come round again and again.
            part.id = "part-" + std::to_string(i % 40);
            part.messageId = "m-1";
            part.type = PartType::tool;
            part.status = ToolPartState::running;
            part.tool = ToolPartData{.toolCallId = "call-" + std::to_string(i % 40), .name = "read_file"};
            event.part = std::move(part);
        } else {
            event.type = GoAgentEventType::token;
            event.content = std::string(40, char('a' + i % 26));
            // Each delta starts where the previous one ended: i = 1, 2, 3 carry offsets 0, 40, 80,
            // and after the part at i = 4 the next token has 120. The step must equal the content
            // length above.
            event.streamOffset = offset;
            offset += 40;
        }
        events.push_back(std::move(event));
    }
    return events;
}

// One controller with its container and, if asked for, a shown pane. The container is declared
// first because the initializers of scope and controller use it. The listener captures this, so a
// Run must stay at one address while it is watching.
struct Run {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    std::shared_ptr<GoAgentSessionController> controller =
        container->read(goAgentSessionControllerProvider(kKey).notifier());
    Gtk::OffscreenWindow window;
    quillory::AssessmentGuidedPane* pane = nullptr;
    engine::ListenerHandle watch;
    quillory::AssessmentGuidedPaneInputs inputs;

    explicit Run(bool withPane) {
        // Puts the controller into a running session whose fold offset is 0, the offset of the
        // first token from runEvents().
        controller->copyState({.runtimeStatus = SessionRuntimeStatus::running,
                               .streamFoldOffset = 0,
                               .streamFoldValid = true});
        if (!withPane) return;
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        inputs.stage = quillory::AssessmentLifecycleStage::running;
        inputs.runActive = true;
        inputs.onFollowInChat = [] {};
        pane = Gtk::manage(new quillory::AssessmentGuidedPane(scope->ref(), inputs));
        window.add(*pane);
        window.show_all();
        // Lets the pane's first layout and paint finish here, in the untimed set-up.
        settle();
        watch = scope->ref().listen(quillory::guidedRunActivitySelection(kKey),
                                    [this](const quillory::GuidedRunActivity& activity) {
                                        // inputs is kept as a member because setInputs takes the
                                        // whole set: only the activity changes, and the stage and
                                        // callback go along unchanged.
                                        inputs.runActivity = activity;
                                        pane->setInputs(inputs);
                                    });
    }
    ~Run() {
        // Closed first, so no activity change can reach the pane once it leaves the window. The
        // scope goes before the container it was made from, and the last settle runs whatever the
        // disposal queued.
        watch.close();
        if (pane) window.remove();
        settle();
        scope.reset();
        container->dispose();
        settle();
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
};

void dispatch(benchmark::State& state, bool withPane) {
    // Created before any Run, so the 100 ms advance below passes in virtual time instead of being
    // waited for and measured.
    engine::ScopedVirtualClock clock;
    const std::vector<GoAgentEvent> events = runEvents();
    int builds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh Run for each iteration, since every pass replays the same sequence numbers and
        // stream offsets from the start.
        auto run = std::make_unique<Run>(withPane);
        // Builds made while the pane was set up are subtracted later, so pane_builds counts only
        // those caused by the events.
        const int before = run->pane ? run->pane->buildCount() : 0;
        state.ResumeTiming();
        for (const GoAgentEvent& event : events) Probe::handleEvent(*run->controller, event);
        // The streamed text is published on a short timer; let it and the pane's updates run.
        clock->advance(engine::milliseconds(100));
        state.PauseTiming();
        if (run->pane) builds = run->pane->buildCount() - before;
        run.reset();
        state.ResumeTiming();
    }
    // Holds the count of the last iteration, not a sum or an average; it stays 0 without a pane.
    state.counters["pane_builds"] = builds;
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_RunEventsWithoutPane(benchmark::State& state) { dispatch(state, false); }
void BM_RunEventsWithPaneWatching(benchmark::State& state) {
    // The baseline is given by name as a string, so renaming that benchmark means changing it here
    // too. The factor 1.1 is the 10 % allowance.
    quillory::bench::goalWithin(state, "BM_RunEventsWithoutPane", 1.1);
    dispatch(state, true);
}
BENCHMARK(BM_RunEventsWithoutPane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunEventsWithPaneWatching)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when no display can be opened, which leaves room for the
    // message. It also takes GTK's own options out of argv before the benchmark library parses it.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "guided_pane_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C interface, so gtkmm's type wrappers must be set up separately
    // before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

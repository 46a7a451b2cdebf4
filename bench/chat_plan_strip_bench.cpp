// The plan strip and the question card to their painted frames. Goals: the
// strip expanded over 300 tasks, first frame under 100 ms; one task's status
// changing, to the frame, under 16 ms; a question card with a 20 KB diff,
// first frame under 100 ms.
//   xvfb-run -a build/bench/chat_plan_strip_bench

#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_plan_strip.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times the plan strip and the question card from a data change to pixels read back from an
// offscreen window. The board tasks live in one process-wide vector that a provider override
// serves, so a benchmark changes the data by editing the vector and invalidating the provider.
// Setting supplies only the container, scope and themed window; each benchmark adds its own
// widget, and whatever is still in the window at the end is deleted by Setting. Call fillTasks
// before building widgets, because the vector keeps its contents from one benchmark to the next.
constexpr const char* kKey = "bench:plan";

std::vector<vondi::GoAgentBoardTask>& boardTasks() {
    static std::vector<vondi::GoAgentBoardTask> tasks;
    return tasks;
}

// Replaces the whole list, so nothing from an earlier benchmark stays behind.
void fillTasks(std::size_t count) {
    auto& tasks = boardTasks();
    tasks.clear();
    const char* statuses[] = {"BACKLOG", "IN_PROGRESS", "SUCCEEDED", "ARCHIVED", "TODAY_ACTIVE"};
    for (std::size_t i = 0; i < count; ++i) {
        vondi::GoAgentBoardTask t;
        t.id = "task-" + std::to_string(i);
        t.name = "Check room " + std::to_string(i) + " for water damage behind the skirting";
        // The statuses rotate by index: task 7 gets entry 7 % 5 = 2, SUCCEEDED. With 300 tasks
        // each status occurs 60 times.
        t.status = statuses[i % 5];
        t.orderKey = static_cast<std::int64_t>(i);
        tasks.push_back(std::move(t));
    }
}

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {
            vondi::authenticatedChatSessionProvider.overrideWithValue(true),
            vondi::goAgentBoardTasksProvider.overrideWith([](engine::Ref&, const std::string&) {
                // Reads the vector when the provider is evaluated, not when the override is set
                // up, which is what lets a later edit show after an invalidate.
                return engine::makeReadyFuture(boardTasks());
            }),
        }});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::OffscreenWindow window;

    Setting() {
        engine::initializeGlobalProviderContainer(container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    }
    // Handles both endings: a benchmark that removed its widget leaves no child here, and one that
    // left it in the window has it detached and deleted. This has to come before the scope and
    // container go, since the widget was built on them.
    ~Setting() {
        if (Gtk::Widget* child = window.get_child()) {
            window.remove();
            delete child;
        }
        settle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    // Settles before the allocation to deliver pending state changes, and after it to run the work
    // the new size queued.
    void layOut(int width, int height) {
        settle();
        window.set_size_request(width, height);
        Gtk::Allocation allocation(0, 0, width, height);
        window.size_allocate(allocation);
        settle();
    }
};

void BM_StripExpandedOver300TasksFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    fillTasks(300);
    Setting setting;
    vondi::ChatPlanStripFlags flags{.expanded = true, .showCompleted = true, .showUnsuccessful = true};
    std::size_t built = 0;
    for (auto _ : state) {
        // A new strip for each pass, so construction and first data load are part of the time and
        // no rows carry over.
        auto* strip = new vondi::ChatPlanTaskStrip(setting.scope->ref(), flags);
        setting.window.add(*strip);
        strip->setSessionKey(kKey);
        setting.window.show_all();
        setting.layOut(420, 400);
        // The rows in view are built at the list's first frame.
        for (int i = 0; i < 20 && strip->builtTaskRows() == 0; ++i) {
            // Blocks until there is something to dispatch, since rows may not exist yet after one
            // layout. The limit of 20 rounds ends the wait if none appear, and rows_built then
            // reports 0.
            Gtk::Main::iteration(true);
            setting.layOut(420, 400);
        }
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
        // Has to be read before the strip is deleted below.
        built = strip->builtTaskRows();
        // Removal, deletion and settling are inside the timed pass too. They leave an empty window
        // for the next strip.
        setting.window.remove();
        delete strip;
        Setting::settle();
    }
    state.counters["rows_built"] = static_cast<double>(built);
}
BENCHMARK(BM_StripExpandedOver300TasksFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_OneTaskStatusChangeToTheFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    fillTasks(300);
    Setting setting;
    vondi::ChatPlanStripFlags flags{.expanded = true, .showCompleted = true, .showUnsuccessful = true};
    // Stays in the window for the whole run; Setting's destructor deletes it.
    auto* strip = new vondi::ChatPlanTaskStrip(setting.scope->ref(), flags);
    setting.window.add(*strip);
    strip->setSessionKey(kKey);
    setting.window.show_all();
    setting.layOut(420, 400);
    // Task 0 starts as BACKLOG and step 0 sets TODAY_ACTIVE, so the first pass is already a real
    // change, and each later pass flips it again.
    int step = 0;
    for (auto _ : state) {
        // The first row in view flips between open and in progress.
        boardTasks()[0].status = step++ % 2 ? "BACKLOG" : "TODAY_ACTIVE";
        // Editing the vector notifies nobody. Invalidating under the strip's own session key makes
        // the override run again.
        setting.container->invalidate(vondi::goAgentBoardTasksProvider(kKey));
        setting.layOut(420, 400);
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
    }
    // A running total that includes the rows of the first layout; it is reported, not checked.
    state.counters["rows_built"] = static_cast<double>(strip->builtTaskRows());
}
BENCHMARK(BM_OneTaskStatusChangeToTheFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_QuestionCardWith20KbDiffFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    // Empties the board, so tasks left from the other benchmarks don't add to the panel's work.
    fillTasks(0);
    Setting setting;
    setting.container->read(vondi::floatingChatPanelControllerProvider.notifier())->initializeDefaultPosition({1280, 720});
    Gtk::Widget* panel = vondi::makeFloatingChatPanel(setting.scope->ref(), {.sessionKey = kKey, .bounds = {1280, 720},
                                                                             .identityKey = "global_chat_panel"});
    setting.window.add(*panel);
    setting.window.show_all();
    setting.layOut(1280, 720);
    std::string diff = "```diff\n@@ -1,400 +1,400 @@\n";
    // The size is tested before each append, so the text passes 20,480 bytes by less than one
    // line, plus the closing fence.
    for (int i = 0; diff.size() < 20 * 1024; ++i) {
        diff += (i % 3 ? "+" : "-") + std::string(" skirting board ") + std::to_string(i) + ": replace 2.4 m, prime and paint\n";
    }
    diff += "```";
    auto controller = setting.container->read(vondi::goAgentSessionControllerProvider(kKey).notifier());
    int n = 0;
    for (auto _ : state) {
        auto question = std::make_shared<vondi::PendingQuestion>();
        // The increment happens here, so the first pass has id perm-0 but its text below ends in
        // Request 1.
        question->id = "perm-" + std::to_string(n++);
        question->header = std::string("Permission request");
        question->question = "Edit file at `notes/hallway.md`?";
        // A new text each time, so the card renders it afresh.
        question->context = diff + "\n\nRequest " + std::to_string(n);
        question->options = std::vector<std::string>{"Approve", "Deny", "Always allow"};
        question->source = vondi::PendingQuestionSource::permission;
        controller->copyState({.pendingQuestion = question});
        setting.layOut(1280, 720);
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
        // Taking the card down is not timed, but it must be laid out before timing resumes, so
        // that the next pass starts from a panel without a card.
        state.PauseTiming();
        controller->copyState({.clearPendingQuestion = true});
        setting.layOut(1280, 720);
        state.ResumeTiming();
    }
    // Counts the shared diff only, without the request line added in each pass.
    state.counters["diff_bytes"] = static_cast<double>(diff.size());
}
BENCHMARK(BM_QuestionCardWith20KbDiffFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Checked before any benchmark runs, as each of them needs a display for its window.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_plan_strip_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The chat panel's transcript at 2,000 messages (markdown answers, tool calls
// that fold, reasoning): the keyed timeline assembled for an administrator,
// the transcript list reconciled with nothing changed (what a token notice
// costs the list) and with one new message at the newest end. Goal: each
// under one 16 ms frame. Over the panel's own rows (markdown bubbles, tool
// entries, folds): opening to the first paint (goal 250 ms), one streaming
// update a frame (16 ms, no size request outside the streaming bubble and
// the rows holding it), the frame that bubble appears in, and scrolling to
// the oldest message (16 ms a step, a few hundred rows built).
//   xvfb-run -a build/bench/chat_transcript_bench

#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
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
        rows.push_back({item.key, [key = item.key] { return Gtk::manage(new Gtk::Label(key)); }, {}, {}});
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

// This thread's CPU time in milliseconds: a step's wall time also holds the
// wait for the display's next frame.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Runs the loop through the window's next frame (layout, paint and the work
// hooked after it), then what that left pending.
void runFrame(Gtk::Window& window) {
    bool painted = false;
    engine::Subscription wait = engine::ui::afterNextPaint(GTK_WIDGET(window.gobj()), [&painted] { painted = true; });
    for (int i = 0; i < 1000 && !painted; ++i) Gtk::Main::iteration(true);
    settle();
}

// Size requests counted by widget: each widget class's measuring steps are
// wrapped, and a request reaching a class's own step (not a step chained
// to from a subclass's) counts once, unless its widget is the one watched,
// inside it or one of its ancestors (those must measure again when it grows).
namespace size_requests {

GtkWidget* watched = nullptr;
long outside = 0;

using Width = void (*)(GtkWidget*, int*, int*);
using ForSize = void (*)(GtkWidget*, int, int*, int*);
using Baseline = void (*)(GtkWidget*, int, int*, int*, int*, int*);
struct Steps {
    Width width = nullptr;
    Width height = nullptr;
    ForSize widthForHeight = nullptr;
    ForSize heightForWidth = nullptr;
    Baseline baseline = nullptr;
};
// The steps each wrapped class had before: classes made later inherit the
// wrapped ones and find theirs at their nearest wrapped ancestor.
std::map<GType, Steps> originals;
// The running requests: a widget's request and the class whose step runs.
struct Running {
    GtkWidget* widget;
    int step;
    GType type;
};
std::vector<Running> running;

void count(GtkWidget* w) {
    if (!watched || w == watched) return;
    if (gtk_widget_is_ancestor(w, watched) || gtk_widget_is_ancestor(watched, w)) return;
    ++outside;
}

// The class whose step runs now: the widget's own for a new request, the
// next wrapped ancestor of the running one for a chained step.
template <typename F>
GType stepOwner(GtkWidget* w, int step, F Steps::*slot) {
    GType type = G_OBJECT_TYPE(w);
    const bool chained = !running.empty() && running.back().widget == w && running.back().step == step;
    if (chained) type = g_type_parent(running.back().type);
    else count(w);
    while (type && (!originals.count(type) || !(originals[type].*slot))) type = g_type_parent(type);
    return type;
}

template <int Step, typename F, F Steps::*Slot, typename... A>
void wrapped(GtkWidget* w, A... a) {
    const GType type = stepOwner(w, Step, Slot);
    running.push_back({w, Step, type});
    (originals[type].*Slot)(w, a...);
    running.pop_back();
}

// Wraps the steps of the widget classes made so far (each made first).
void wrapClasses() {
    const GType types[] = {GTK_TYPE_WIDGET, GTK_TYPE_CONTAINER, GTK_TYPE_BIN, GTK_TYPE_BOX, GTK_TYPE_LABEL,
                           GTK_TYPE_EVENT_BOX, GTK_TYPE_OVERLAY, GTK_TYPE_IMAGE, GTK_TYPE_BUTTON,
                           GTK_TYPE_TOGGLE_BUTTON, GTK_TYPE_SPINNER, GTK_TYPE_GRID, GTK_TYPE_REVEALER,
                           GTK_TYPE_DRAWING_AREA, GTK_TYPE_SEPARATOR, GTK_TYPE_FRAME, GTK_TYPE_VIEWPORT,
                           GTK_TYPE_SCROLLED_WINDOW, GTK_TYPE_WINDOW, GTK_TYPE_OFFSCREEN_WINDOW,
                           GTK_TYPE_FLOW_BOX, GTK_TYPE_FLOW_BOX_CHILD, GTK_TYPE_TEXT_VIEW, GTK_TYPE_EXPANDER,
                           GTK_TYPE_SCROLLBAR, GTK_TYPE_RANGE, GTK_TYPE_LINK_BUTTON};
    for (GType t : types) g_type_class_ref(t);
    for (GType t : types) {
        auto* klass = static_cast<GtkWidgetClass*>(g_type_class_peek(t));
        auto* parent = static_cast<GtkWidgetClass*>(g_type_class_peek_parent(klass));
        const bool root = t == GTK_TYPE_WIDGET;
        Steps steps;
        // A step the class only inherited runs as its ancestor's.
        if (root || klass->get_preferred_width != parent->get_preferred_width) steps.width = klass->get_preferred_width;
        if (root || klass->get_preferred_height != parent->get_preferred_height) steps.height = klass->get_preferred_height;
        if (root || klass->get_preferred_width_for_height != parent->get_preferred_width_for_height)
            steps.widthForHeight = klass->get_preferred_width_for_height;
        if (root || klass->get_preferred_height_for_width != parent->get_preferred_height_for_width)
            steps.heightForWidth = klass->get_preferred_height_for_width;
        if (root || klass->get_preferred_height_and_baseline_for_width != parent->get_preferred_height_and_baseline_for_width)
            steps.baseline = klass->get_preferred_height_and_baseline_for_width;
        originals[t] = steps;
    }
    for (GType t : types) {
        auto* klass = static_cast<GtkWidgetClass*>(g_type_class_peek(t));
        const Steps& steps = originals[t];
        if (steps.width) klass->get_preferred_width = &wrapped<0, Width, &Steps::width, int*, int*>;
        if (steps.height) klass->get_preferred_height = &wrapped<1, Width, &Steps::height, int*, int*>;
        if (steps.widthForHeight)
            klass->get_preferred_width_for_height = &wrapped<2, ForSize, &Steps::widthForHeight, int, int*, int*>;
        if (steps.heightForWidth)
            klass->get_preferred_height_for_width = &wrapped<3, ForSize, &Steps::heightForWidth, int, int*, int*>;
        if (steps.baseline)
            klass->get_preferred_height_and_baseline_for_width =
                &wrapped<4, Baseline, &Steps::baseline, int, int*, int*, int*, int*>;
    }
}

}  // namespace size_requests

void BM_AssembleTimeline2000(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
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
    quillory::bench::goalMs(state, 16);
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
    quillory::bench::goalMs(state, 16);
    ListSetting s;
    std::vector<ChatMessage> messages = session(2000);
    s.list->setRows(rowsFor(buildHistoricalTimeline(messages, SessionRuntimeStatus::idle, true)));
    settle();
    int next = 2000;
    // Where an append's time goes: the assembly, the reconcile, then layout and paint.
    double assembleMs = 0, reconcileMs = 0, settleMs = 0;
    // In CPU time: the frame's wait for the frame clock is idle.
    auto since = [](double t) { return cpuMs() - t; };
    for (auto _ : state) {
        ChatMessage m;
        m.id = "m" + std::to_string(next++);
        m.role = "assistant";
        m.content = "One more answer.";
        messages.push_back(std::move(m));
        const double start = cpuMs();
        double t = start;
        std::vector<ChatTranscriptRow> rows =
            rowsFor(buildHistoricalTimeline(messages, SessionRuntimeStatus::idle, true));
        assembleMs += since(t);
        t = cpuMs();
        s.list->setRows(std::move(rows));
        reconcileMs += since(t);
        t = cpuMs();
        runFrame(s.window);
        settleMs += since(t);
        // Timed in CPU time: the wall time of a step is the frame clock's next tick (16.7 ms at 60 Hz) however
        // little it does, and the wait for it is idle.
        state.SetIterationTime((cpuMs() - start) / 1e3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["assemble_ms"] = assembleMs / n;
    state.counters["reconcile_ms"] = reconcileMs / n;
    state.counters["layout_paint_ms"] = settleMs / n;
    // The whole append up to its painted frame (goal 16 ms).
    state.counters["append_cpu_ms"] = (assembleMs + reconcileMs + settleMs) / n;
}
BENCHMARK(BM_AppendOneMessage2000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The panel's own rows over a 2,000-message session: markdown bubbles,
// reasoning and tool entries folded, as the transcript shows them.
struct PanelRowsSetting {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    std::unique_ptr<Gtk::OffscreenWindow> window;
    Gtk::Box* root = nullptr;
    ChatTranscriptList* list = nullptr;
    std::shared_ptr<const std::vector<ChatMessage>> messages =
        std::make_shared<const std::vector<ChatMessage>>(session(2000));
    // Kept between updates and handed to the list as one run, as the panel does.
    std::shared_ptr<const std::vector<ChatTranscriptRow>> history;
    bool drawn = false;

    PanelRowsSetting() {
        const std::vector<TimelineItem> items = buildHistoricalTimeline(*messages, SessionRuntimeStatus::idle, true);
        history = std::make_shared<const std::vector<ChatTranscriptRow>>(timelineRows(scope.ref(), messages, items));
    }
    // The history with these rows below it.
    void show(std::vector<ChatTranscriptRow> newest) { list->setRows(std::move(newest), history, {}); }
    // A new window and list showing the rows, as opening the panel does.
    void open() {
        window = std::make_unique<Gtk::OffscreenWindow>();
        window->set_default_size(480, 800);
        root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        provideAppTheme(*root, AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        list = Gtk::manage(new ChatTranscriptList(scope.ref()));
        // An offscreen window takes its child's request: the panel's transcript area.
        list->set_size_request(480, 800);
        root->pack_start(*list, true, true);
        window->add(*root);
        drawn = false;
        list->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                drawn = true;
                return false;
            },
            false);
        window->show_all();
        show({});
    }
    void close() {
        window.reset();
        settle();
    }
    void untilFrame() { runFrame(*window); }
    // Runs the loop until the list has painted once more.
    void untilPainted() {
        drawn = false;
        list->queue_draw();
        for (int i = 0; i < 1000 && !drawn; ++i) Gtk::Main::iteration(true);
    }
};

// Opening the panel on the long session: rows built, laid out and painted.
// Goal: under 250 ms.
void BM_FirstPaint2000(benchmark::State& state) {
    quillory::bench::goalMs(state, 250);
    PanelRowsSetting s;
    for (auto _ : state) {
        s.open();
        for (int i = 0; i < 1000 && !s.drawn; ++i) Gtk::Main::iteration(true);
        state.PauseTiming();
        state.counters["rows_built"] = static_cast<double>(s.list->createdCount());
        s.close();
        state.ResumeTiming();
    }
}

// The streaming message's row with the text so far, as the panel gives it.
ChatTranscriptRow streamingRow(const engine::Ref& r, const std::string& text) {
    ChatTranscriptRow streaming;
    streaming.key = "chat_streaming_message";
    streaming.revision = text;
    ChatStreamingInputs inputs;
    inputs.text = text;
    inputs.isStreaming = true;
    streaming.create = [r, inputs] { return Gtk::manage(new ChatStreamingMessage(r, inputs)); };
    streaming.update = [inputs](Gtk::Widget& w) {
        if (auto* message = dynamic_cast<ChatStreamingMessage*>(&w)) message->setInputs(inputs);
    };
    return streaming;
}

// One streaming update per frame over the long session (200 tokens a second
// at 60 frames is three or four tokens a frame, 600 frames are ten seconds):
// the streaming bubble's row with its new text over the kept history,
// reconciled, then the frame that lays it out and paints it. Each frame's
// CPU time counts (the wait for the frame clock is idle). Goal: under 16 ms.
void BM_StreamingFrame2000(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "worst_frame_cpu_ms", 16);
    PanelRowsSetting s;
    s.open();
    settleWindow(*s.list);
    std::string text;
    int token = 0;
    double worst = 0, first = 0;
    std::vector<double> frames;
    const std::size_t built = s.list->createdCount();
    size_requests::outside = 0;
    for (auto _ : state) {
        const double t = cpuMs();
        // An answer's paragraphs run some forty words.
        for (int i = 0; i < 3; ++i, ++token) {
            text += token % 40 == 39 ? "boards.\n\n" : "board" + std::to_string(token) + " ";
        }
        std::vector<ChatTranscriptRow> rows;
        rows.push_back(streamingRow(s.scope.ref(), text));
        s.show(std::move(rows));
        size_requests::watched = s.list->widgetFor("chat_streaming_message")->gobj();
        s.untilFrame();
        size_requests::watched = nullptr;
        const double ms = cpuMs() - t;
        if (token == 3) first = ms;
        worst = std::max(worst, ms);
        frames.push_back(ms);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["worst_frame_cpu_ms"] = worst;
    state.counters["median_frame_cpu_ms"] = frames[frames.size() / 2];
    // The frame the bubble appears in: built, and the view moved by its height.
    state.counters["first_frame_cpu_ms"] = first;
    // Only the streaming bubble is new; no history row is built again.
    state.counters["rows_built"] = static_cast<double>(s.list->createdCount() - built);
    // Requests of widgets neither in the streaming bubble nor holding it.
    state.counters["size_requests_outside"] = static_cast<double>(size_requests::outside);
    s.close();
}

// The frame in which the streaming bubble appears below the long session
// (the costliest of a turn): its row reconciled and built, then the frame
// that lays it out and paints it, in CPU time. Each step takes the bubble
// away again, untimed.
void BM_StreamingBubbleAppears2000(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    PanelRowsSetting s;
    s.open();
    settleWindow(*s.list);
    double reconcileMs = 0, settleMs = 0, worst = 0;
    for (auto _ : state) {
        double t = cpuMs();
        std::vector<ChatTranscriptRow> rows;
        rows.push_back(streamingRow(s.scope.ref(), "board0 board1 board2 "));
        s.show(std::move(rows));
        const double reconcile = cpuMs() - t;
        t = cpuMs();
        s.untilFrame();
        const double laid = cpuMs() - t;
        reconcileMs += reconcile;
        settleMs += laid;
        worst = std::max(worst, reconcile + laid);
        state.PauseTiming();
        s.show({});
        settleWindow(*s.list);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reconcile_cpu_ms"] = reconcileMs / n;
    state.counters["layout_paint_cpu_ms"] = settleMs / n;
    state.counters["worst_frame_cpu_ms"] = worst;
    s.close();
}

// Scrolling from the newest message to the oldest a page at a time: each
// step's rows built (over the frames after it), the far ones turned to
// spacers, laid out and painted. Goal: every frame under 16 ms, a few
// hundred rows built at most.
void BM_ScrollToOldest2000(benchmark::State& state) {
    quillory::bench::goalAtMost(state, "worst_frame_cpu_ms", 16);
    PanelRowsSetting s;
    s.open();
    settleWindow(*s.list);
    auto adjustment = s.list->get_vadjustment();
    std::size_t most = 0;
    double worst = 0;
    int frames = 0;
    std::vector<double> frameTimes;
    for (auto _ : state) {
        if (adjustment->get_value() <= 0) {
            state.PauseTiming();
            s.list->scrollToNewestEnd();
            settleWindow(*s.list);
            state.ResumeTiming();
        }
        double t = cpuMs();
        adjustment->set_value(std::max(0.0, adjustment->get_value() - adjustment->get_page_size()));
        // The step's rows are built over the frames after it: paint until none comes.
        std::size_t seen = s.list->createdCount();
        for (int still = 0, i = 0; still < 2 && i < 60; ++i) {
            s.untilPainted();
            const double now = cpuMs();
            worst = std::max(worst, now - t);
            frameTimes.push_back(now - t);
            t = now;
            ++frames;
            still = s.list->createdCount() == seen ? still + 1 : 0;
            seen = s.list->createdCount();
        }
        most = std::max(most, s.list->realisedCount());
    }
    state.counters["worst_frame_cpu_ms"] = worst;
    std::sort(frameTimes.begin(), frameTimes.end());
    // The frames building rows, not only the worst one (one core shared with others).
    state.counters["p90_frame_cpu_ms"] = frameTimes[frameTimes.size() * 9 / 10];
    state.counters["frames_per_step"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["most_rows_built"] = static_cast<double>(most);
    s.close();
}

BENCHMARK(BM_FirstPaint2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StreamingFrame2000)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_StreamingBubbleAppears2000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScrollToOldest2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_transcript_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    size_requests::wrapClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

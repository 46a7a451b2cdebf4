// The chat history panel over a long history and the trigger manager's list.
// Goals: opening the panel on a transcript page of 50 long markdown messages,
// to its first paint, within 2x the raw cost of the same texts (cmark-gfm's
// parse plus a PangoLayout of each text at its width) measured in the same
// run; a jump to another page (the loopback load, the build, the scroll)
// within the same ratio once the loopback fetch is taken off; one trigger's
// state changing in a list of 50, under 16 ms to its frame.
//   xvfb-run -a build/bench/chat_history_bench

#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_agent_service.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_history_panel.h"
#include "vondi_common/widgets/chat/chat_trigger_manager.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSession = "hist-bench";
// Provider key for the trigger benchmark, distinct from the service's session id "s1", which is
// put into the controller's state under this key.
constexpr const char* kKey = "bench:history";
// 600 dialogue messages: 12 transcript pages of 50; 300 user messages: 15 rail pages of 20.
constexpr int kTurns = 300;
constexpr int kTriggers = 50;

// Mixes a heading, four paragraphs with inline styles, a nested list, a table and a code block, so
// that one message exercises many kinds of block. The index is written into the text, which keeps
// messages of different turns from being equal.
std::string longMarkdown(int i, bool user) {
    std::string text = "## " + std::string(user ? "Question " : "Answer ") + std::to_string(i) + "\n\n";
    for (int p = 0; p < 4; ++p) {
        text += "The **east wall** of room " + std::to_string(i) + " needs `" + std::to_string(12 + p) +
                "` boards, *two* coats and a check of the lining where the water reached the skirting; the "
                "ceiling above the window shows the same staining and is priced separately.\n\n";
    }
    text += "- strip the damaged lining\n- dry the frame for 48 hours\n  - measure moisture twice\n- re-line and paint\n\n"
            "| Item | Qty | Rate |\n|:--|--:|--:|\n| Board | 12 | 18.50 |\n| Screws | 400 | 0.04 |\n\n"
            "```\ntotal = qty * rate\n```\n";
    return text;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A loopback agent service, one HTTP client pointed at it, a container and a window with a dialog layer.
struct Service {
    // Declared first because the agent below is built from it; members go in reverse order, so it
    // also outlives the client and the container.
    testing_support::FakeBackend backend;
    testing_support::FakeAgentService agent{backend};
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    Gtk::Window window;
    Gtk::Box* host = nullptr;

    Service() {
        // Only the REST address is changed, and before the client exists, so requests go to the
        // loopback.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        window.set_default_size(1280, 800);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        auto* layer = Gtk::make_managed<engine::ui::OverlayLayer>();
        host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        layer->setContent(*host);
        window.add(*layer);
        window.show_all();
        // Text wraps by the width it is given, so nothing is built or measured until the window
        // really has its 1280 pixels.
        testing_support::pumpUntil([&] { return window.get_allocated_width() == 1280; }, std::chrono::seconds(5));
        testing_support::pumpUntilIdle();
    }
    ~Service() {
        // The widgets were built from the scope, so they go first, then the scope, then the global
        // pointer, and only then is the container disposed. get_children returns a list of its
        // own, so deleting a child does not disturb the loop.
        for (Gtk::Widget* child : host->get_children()) delete child;
        testing_support::pumpUntilIdle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }
    // Empties the window between panels. The pump lets work left over from the deleted widgets
    // finish here and not inside the next timed step.
    void clearHost() {
        for (Gtk::Widget* child : host->get_children()) delete child;
        testing_support::pumpUntilIdle();
    }
};

struct History : Service {
    History() {
        agent.addSession(kSession);
        // Messages alternate u1, a1, u2, a2 up to a300, so a page of 50 holds 25 whole turns and
        // page 12 ends with a300.
        for (int i = 1; i <= kTurns; ++i) {
            agent.appendMessage(kSession, vondi::Json::object({{"id", "u" + std::to_string(i)}, {"role", "user"},
                                                               {"content", longMarkdown(i, true)}}));
            agent.appendMessage(kSession, vondi::Json::object({{"id", "a" + std::to_string(i)}, {"role", "assistant"},
                                                               {"content", longMarkdown(i, false)}}));
        }
    }
    // The texts of a transcript page as served, through the loopback.
    vondi::AgentMessageHistoryPage fetch(std::optional<std::int64_t> page) {
        // With no page given, the choice is left to the service. The rest object is a local, which
        // is enough because the loop runs here until the future completes.
        vondi::GoAgentRestService rest(http);
        return testing_support::runUntilComplete(
            rest.getMessageHistoryPage(kSession, std::nullopt, page, 50, vondi::AgentMessageHistoryRole::dialogue),
            std::chrono::seconds(30));
    }
    // Returns without running the main loop, so the caller decides what is waited for. The host
    // keeps the panel until clearHost deletes it.
    Gtk::Widget* open() {
        Gtk::Widget* panel = vondi::makeChatHistoryPanel(scope->ref(), {kSession, [] {}, {}, {}});
        host->pack_start(*panel, true, true);
        panel->show_all();
        return panel;
    }
    // Needs both the transcript page and the user rail, which come from separate requests. It
    // searches the whole window, so it suits setup and checks, not a timed wait.
    bool served(std::int64_t page) {
        return testing_support::findByName(window, "chat_history_page_" + std::to_string(page)) != nullptr &&
               testing_support::findByName(window, "chat_history_user_rail") != nullptr;
    }
    // The page's scroll view once the transcript pane shows it, looked up without walking the whole tree
    // (a walk each turn of the loop would cost more than the panel's own work).
    Gtk::Widget* shownPage(Gtk::Widget& pane, std::int64_t page) {
        const std::string name = "chat_history_page_" + std::to_string(page);
        auto* holder = dynamic_cast<Gtk::Container*>(&pane);
        // Goes exactly two levels below the pane. A widget that is not a container counts as
        // having no children, and a null result means the page is not there yet.
        for (Gtk::Widget* body : holder ? holder->get_children() : std::vector<Gtk::Widget*>{}) {
            auto* box = dynamic_cast<Gtk::Container*>(body);
            for (Gtk::Widget* child : box ? box->get_children() : std::vector<Gtk::Widget*>{}) {
                // The name alone is not enough: a page that is built but still hidden must not end
                // the wait.
                if (child->get_name() == name && child->get_visible()) return child;
            }
        }
        return nullptr;
    }
};

// The width a page's text lays out at: the widest label in the first reply's bubble.
int textWidth(Gtk::Widget& root) {
    int width = 0;
    // Walks the tree with its own stack and keeps the largest label width. Without a laid out
    // label the result is 0, which pageTextWidth replaces by 600.
    std::vector<Gtk::Widget*> stack{&root};
    while (!stack.empty()) {
        Gtk::Widget* w = stack.back();
        stack.pop_back();
        if (dynamic_cast<Gtk::Label*>(w)) width = std::max(width, w->get_allocated_width());
        if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
            for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
        }
    }
    return width;
}

// The yardstick for the panel: one layout, made from the widget's Pango context so that font and
// resolution match, and reused for each text at a fixed width.
struct RawCost {
    Glib::RefPtr<Pango::Layout> layout;
    explicit RawCost(Gtk::Widget& widget, int width) : layout(Pango::Layout::create(widget.get_pango_context())) {
        // Pango counts in units of 1/1024 pixel, so a width of 600 is set as 614400.
        layout->set_width(width * PANGO_SCALE);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
    }
    double run(const vondi::AgentMessageHistoryPage& page) {
        const Clock::time_point start = Clock::now();
        for (const vondi::AgentMessage& m : page.messages) {
            cmark_node* document = cmark_parse_document(m.content.data(), m.content.size(), CMARK_OPT_DEFAULT);
            cmark_node_free(document);
            // The layout gets the markdown source as it stands, markers included, and not the
            // parsed result; the parse above is paid for and thrown away.
            layout->set_text(m.content);
            int w = 0, h = 0;
            // Pango lays text out lazily. Asking for the size forces the work, and without it the
            // loop would time little more than a string copy.
            layout->get_pixel_size(w, h);
            benchmark::DoNotOptimize(h);
        }
        return seconds(Clock::now() - start);
    }
};

// Built on first use and shared by the history benchmarks, so the 600 messages are seeded once. It
// creates a window, so the first call must come after GTK is initialised in main.
History& history() {
    static History h;
    return h;
}

// The measured width, found once from a built page.
int pageTextWidth() {
    // The first call opens a panel, paints it, measures the reply a300 and clears the host again.
    // It therefore belongs before a benchmark opens its own panel and outside timed code; later
    // calls just return the number.
    static const int width = [] {
        History& h = history();
        Gtk::Widget* panel = h.open();
        testing_support::pumpUntil([&] { return h.served(12); }, std::chrono::seconds(30));
        quillory::bench::painted(*panel);
        Gtk::Widget* reply = testing_support::findByName(h.window, "chat_history_message_a300");
        const int w = reply ? textWidth(*reply) : 600;
        h.clearHost();
        return w > 0 ? w : 600;
    }();
    return width;
}

void BM_HistoryPageRawCost(benchmark::State& state) {
    History& h = history();
    RawCost raw(h.window, pageTextWidth());
    const vondi::AgentMessageHistoryPage page = h.fetch(std::nullopt);
    // The page is fetched once before the loop, so only parsing and layout are in the reported
    // time.
    for (auto _ : state) state.SetIterationTime(raw.run(page));
    state.counters["messages"] = static_cast<double>(page.messages.size());
    state.counters["text_width"] = pageTextWidth();
}
BENCHMARK(BM_HistoryPageRawCost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Both pages already held (a listener keeps them): the build and the first paint alone.
void BM_HistoryOpenToFirstPaint(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_HistoryPageRawCost", 2);
    History& h = history();
    // Called for its side effect: if this benchmark runs alone, the measuring panel is opened and
    // cleared here, ahead of the held requests and the timing.
    pageTextWidth();
    // These requests are the provider keys. Holding them helps only while they equal what the
    // panel asks for, so a change to its page sizes of 50 and 20 or to its roles must be made here
    // too.
    const vondi::GoAgentMessageHistoryRequest transcript{std::nullopt, std::nullopt, 50,
                                                         vondi::AgentMessageHistoryRole::dialogue, kSession};
    const vondi::GoAgentMessageHistoryRequest rail{std::nullopt, std::nullopt, 20, vondi::AgentMessageHistoryRole::user,
                                                   kSession};
    // Listening comes before the read, so the member already has a watcher while its load runs;
    // both subscriptions last until the function returns.
    const engine::Subscription heldTranscript =
        h.container->listen(vondi::goAgentMessageHistoryProvider(transcript), [](const auto&) {});
    const engine::Subscription heldRail = h.container->listen(vondi::goAgentMessageHistoryProvider(rail), [](const auto&) {});
    testing_support::runUntilComplete(h.container->read(vondi::goAgentMessageHistoryProvider(transcript).future()),
                                      std::chrono::seconds(30));
    testing_support::runUntilComplete(h.container->read(vondi::goAgentMessageHistoryProvider(rail).future()),
                                      std::chrono::seconds(30));
    RawCost raw(h.window, pageTextWidth());
    const vondi::AgentMessageHistoryPage page = h.fetch(std::nullopt);
    double rawTotal = 0;
    double openTotal = 0;
    double turnsAtFirstPaint = 0;
    bool built = true;
    for (auto _ : state) {
        Gtk::Widget* panel = nullptr;
        const double s = quillory::bench::workSeconds(h.window, [&] { panel = h.open(); });
        // Asked with no further wait: the page and the rail must already stand, which fails if the
        // panel had to load them first. One miss fails the whole run.
        built = built && h.served(12);
        // Turns beyond the view are added at idle, so this count shows how much of the page the
        // measured time really covers.
        turnsAtFirstPaint += static_cast<double>(testing_support::findAllByName(h.window, "chat_history_turn_label").size());
        state.SetIterationTime(s);
        openTotal += s;
        state.PauseTiming();
        // The raw cost is taken again beside each opening, so both totals span the same passes and
        // conditions. Ten openings of 30 ms against ten raw runs of 20 ms give 300 / 200 = 1.5.
        rawTotal += raw.run(page);
        h.clearHost();
        state.ResumeTiming();
    }
    if (!built) state.SkipWithError("the page was not built at once");
    state.counters["raw_ms"] = 1000 * rawTotal / static_cast<double>(state.iterations());
    state.counters["open_to_raw"] = openTotal / rawTotal;
    state.counters["turns_at_first_paint"] = turnsAtFirstPaint / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistoryOpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// "Go to page" through the page field: the loopback load, the new page built
// as far as its view shows, and its first frame painted.
void BM_HistoryJumpToAnotherPage(benchmark::State& state) {
    // The goal is looked up by counter name, so this string must match the counter set after the
    // loop.
    quillory::bench::goalAtMost(state, "jump_less_fetch_to_raw", 2);
    History& h = history();
    RawCost raw(h.window, pageTextWidth());
    // One panel serves all the jumps. It opens on page 12 and is painted first, so its own opening
    // is not counted in the first jump.
    Gtk::Widget* panel = h.open();
    testing_support::pumpUntil([&] { return h.served(12); }, std::chrono::seconds(30));
    quillory::bench::painted(*panel);
    // The pane is looked up once and must outlive the jumps; only the page inside it is searched
    // for anew.
    Gtk::Widget* pane = testing_support::findByName(h.window, "chat_history_transcript_pane");
    double jumpTotal = 0, fetchTotal = 0, rawTotal = 0, filledTotal = 0;
    std::int64_t page = 1;
    bool reached = true;
    for (auto _ : state) {
        // Pages 1 to 11 in turn: each load goes to the loopback (a page left is dropped).
        auto* field = dynamic_cast<Gtk::Entry*>(testing_support::findByName(h.window, "chat_history_page_input"));
        if (!field) {
            reached = false;
            break;
        }
        field->set_text(std::to_string(page));
        // The clock starts after the text is set and before activate, which acts as pressing Enter
        // in the field.
        const Clock::time_point start = Clock::now();
        field->activate();
        Gtk::Widget* scroller = nullptr;
        // The condition stores the widget it finds. After 30 seconds without the page, scroller is
        // still null, which ends the loop and fails the run.
        reached = testing_support::pumpUntil([&] { return (scroller = h.shownPage(*pane, page)) != nullptr; },
                                             std::chrono::seconds(30)) &&
                  reached;
        if (!scroller) break;
        // The served page's first frame: it opens at its start, where a page other than the last stays.
        const Clock::time_point end = quillory::bench::painted(*scroller);
        const double s = seconds(end - start);
        state.SetIterationTime(s);
        jumpTotal += s;
        state.PauseTiming();
        // The rest of the page's turns come in at idle turns after it.
        testing_support::pumpUntil([&] { return testing_support::findAllByName(*scroller, "chat_history_turn_label").size() == 25; },
                                   std::chrono::seconds(30));
        filledTotal += seconds(Clock::now() - start);
        const Clock::time_point fetchStart = Clock::now();
        // Loads the same page again by the same route, as an estimate of the fetch share inside
        // the jump. A jump of 90 ms with a fetch of 20 ms and a raw cost of 40 ms gives (90 - 20)
        // / 40 = 1.75.
        const vondi::AgentMessageHistoryPage served = h.fetch(page);
        fetchTotal += seconds(Clock::now() - fetchStart);
        rawTotal += raw.run(served);
        testing_support::pumpUntilIdle();
        // After 11 comes 1 again, so 22 iterations visit each of these pages twice. Page 12 is
        // left out, being the one the panel opens on.
        page = page % 11 + 1;
        state.ResumeTiming();
    }
    if (!reached) state.SkipWithError("a page was not reached");
    const double n = static_cast<double>(state.iterations());
    state.counters["fetch_ms"] = 1000 * fetchTotal / n;
    state.counters["raw_ms"] = 1000 * rawTotal / n;
    state.counters["jump_less_fetch_to_raw"] = (jumpTotal - fetchTotal) / rawTotal;
    // Until the page's last turn is in: not a frame, but how soon every turn can be scrolled to.
    state.counters["all_turns_in_ms"] = 1000 * filledTotal / n;
    h.clearHost();
}
BENCHMARK(BM_HistoryJumpToAnotherPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(22);

struct Triggers : Service {
    // A member of the derived struct, so it is dropped before the base destructor disposes the
    // container.
    engine::Subscription sessionHeld;
    std::shared_ptr<vondi::GoAgentTriggersController> controller;
    Triggers() {
        agent.addSession("s1");
        for (int i = 0; i < kTriggers; ++i) {
            // Type and state follow the index. For t20, the one under test, 20 % 3 is 2, the file
            // index type, and 20 % 4 is 0, so it starts ACTIVE and the first step can pause it.
            vondi::Json t = vondi::Json::object(
                {{"id", "t" + std::to_string(i)},
                 {"type", i % 3 == 2 ? "assessment_file_index_finished" : "delay"},
                 {"state", i % 4 == 1 ? "PAUSED" : "ACTIVE"},
                 {"message", vondi::Json::object({{"content", "Check the drying readings in room " + std::to_string(i)}})},
                 {"run_at", "2026-12-19T10:00:00Z"},
                 {"created_at", "2026-12-19T09:00:00Z"},
                 {"updated_at", "2026-12-19T09:00:00Z"}});
            agent.addTrigger("s1", t);
        }
        auto session = container->read(vondi::goAgentSessionControllerProvider(kKey).notifier());
        vondi::AgentSession s;
        s.sessionId = "s1";
        // The session is written straight into the state, so s1 is in place before the triggers
        // controller is read.
        session->copyState({.session = s});
        // Kept alive by a listener (the family drops unwatched members).
        sessionHeld = container->listen(vondi::goAgentSessionControllerProvider(kKey), [](const auto&) {});
        controller = container->read(vondi::goAgentTriggersControllerProvider(kKey).notifier());
    }
};

// Pause and resume of one trigger through the loopback: from the list's new value
// reaching the manager to the frame that shows it (the request itself not counted).
void BM_TriggerStateChangeInListOf50(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Triggers t;
    using List = engine::AsyncValue<std::vector<vondi::AgentSessionTrigger>>;
    std::optional<Clock::time_point> changedAt, renderedAt;
    std::optional<vondi::AgentTriggerState> awaited;
    // True once the list carries t20 in the awaited state. Until a step sets awaited it is false,
    // so the lists delivered during setup leave no times behind.
    const auto shows = [&](const List& list) {
        if (!awaited || !list.hasValue()) return false;
        for (const auto& trigger : list.value()) {
            if (trigger.id == "t20") return trigger.state == *awaited;
        }
        return false;
    };
    // Called before the manager's own listener, and after it.
    const engine::Subscription before = t.container->listen(vondi::goAgentTriggersControllerProvider(kKey), [&](const List& list) {
        // Keeps the first matching list only; a later one with the same state does not move the
        // time.
        if (shows(list) && !changedAt) changedAt = Clock::now();
    });
    Gtk::Widget* manager =
        vondi::makeChatTriggerManager(t.scope->ref(), {kKey, vondi::ChatDeliveryImmediate{}, false, {}});
    t.host->pack_start(*manager, true, true);
    manager->show_all();
    const engine::Subscription after = t.container->listen(vondi::goAgentTriggersControllerProvider(kKey), [&](const List& list) {
        // Registered after the manager is built, so the gap between the two times covers the
        // manager's own handling of the list.
        if (shows(list) && changedAt && !renderedAt) renderedAt = Clock::now();
    });
    testing_support::pumpUntil(
        [&] {
            auto* seg = dynamic_cast<Gtk::ToggleButton*>(testing_support::findByName(t.window, "chat_trigger_view_active"));
            // The label counts paused triggers as well: 13 of the 50 start paused, yet it reads
            // "Active 50".
            return seg && seg->get_label() == "Active " + std::to_string(kTriggers);
        },
        std::chrono::seconds(30));
    testing_support::click(t.window, "chat_trigger_view_active");
    testing_support::pumpUntil([&] { return testing_support::findByName(t.window, "trigger_row_t49") != nullptr; },
                               std::chrono::seconds(30));
    quillory::bench::painted(*manager);
    // The label is looked up once and read after each step, so the row must be updated in place; a
    // row that was replaced would leave this pointer dangling.
    auto* subtitle = dynamic_cast<Gtk::Label*>(
        testing_support::findByName(*testing_support::findByName(t.window, "trigger_row_t20"), "trigger_row_subtitle"));
    int step = 0;
    bool changed = true;
    for (auto _ : state) {
        // Even steps pause and odd ones resume, so each step is a real change and 40 steps leave
        // t20 active again.
        const bool pause = step++ % 2 == 0;
        awaited = pause ? vondi::AgentTriggerState::paused : vondi::AgentTriggerState::active;
        changedAt.reset();
        renderedAt.reset();
        GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(t.window.gobj()));
        std::optional<Clock::time_point> frameAt;
        // The plus turns the lambda into a plain function pointer, which G_CALLBACK needs; it
        // captures nothing and gets frameAt through the data argument.
        auto onFrame = +[](GdkFrameClock*, gpointer data) {
            auto* at = static_cast<std::optional<Clock::time_point>*>(data);
            *at = Clock::now();
        };
        const gulong frame = g_signal_connect(frames, "before-paint", G_CALLBACK(onFrame), &frameAt);
        auto done = t.controller->updateTrigger(
            "t20", vondi::AgentTriggerUpdateRequest{pause ? vondi::AgentTriggerUpdateAction::pause : vondi::AgentTriggerUpdateAction::resume,
                                                     {}, {}});
        testing_support::pumpUntil([&] { return renderedAt.has_value(); }, std::chrono::seconds(30));
        // Drops frames that began before the new value was rendered. The handler writes to this
        // local, so it is disconnected before the iteration ends.
        frameAt.reset();
        const Clock::time_point paintedAt = quillory::bench::painted(t.window);
        g_signal_handler_disconnect(frames, frame);
        if (!changedAt || !renderedAt) {
            changed = false;
            break;
        }
        // The frame counts from its before-paint signal, or from the render if no later signal was
        // seen.
        const Clock::time_point frameStart = frameAt && *frameAt > *renderedAt ? *frameAt : *renderedAt;
        // Leaves out the idle wait for the next frame. With the change at 100 ms, the render at
        // 102, before-paint at 111 and the paint done at 114, the result is 2 + 3 = 5 ms and not
        // 14.
        state.SetIterationTime(seconds((*renderedAt - *changedAt) + (paintedAt - frameStart)));
        changed = changed && subtitle->get_text().find(pause ? "paused" : "active") != Glib::ustring::npos;
        state.PauseTiming();
        // The request is finished, untimed, before the next step, so two updates of t20 never
        // overlap.
        testing_support::runUntilComplete(done, std::chrono::seconds(30));
        testing_support::pumpUntilIdle();
        state.ResumeTiming();
    }
    if (!changed) state.SkipWithError("the row did not show the new state");
    state.counters["rows"] = static_cast<double>(testing_support::findAllByName(t.window, "trigger_row_title").size());
}
BENCHMARK(BM_TriggerStateChangeInListOf50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false without a display, so the program can say what it needs
    // and exit with 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_history_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C call, so gtkmm's wrapper types must be set up separately
    // before a gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

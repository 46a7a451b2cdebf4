// The chat composer as the user types. Goals: the suggestions for each
// keystroke of "/command sub -opt" against a 500-command catalogue under
// 1 ms; the completion bookkeeping one sync does with a full cache (the
// conversation's revision over a 2,000-message transcript, the cache lookup
// and the ghost's advance) under 0.5 ms; a keystroke with the suggestion list
// open, to its painted frame, under 16 ms; the ghost completion shown or moved
// in a five-line composer, to its frame, under 16 ms.
//   xvfb-run -a build/bench/chat_composer_bench

#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/fake_agent_service.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_slash_commands_provider.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures the chat composer at two levels. The first two benchmarks call the suggestion and
// completion functions directly, with no window. The other two build a real panel in a window,
// send key events to its text field and time the work up to the painted frame, one with the slash
// list open and one with a ghost completion showing. Each window fixture installs its provider
// container as the global one before it makes the panel, and takes things down in the order panel,
// scope, container.
constexpr const char* kKey = "bench:composer";
// 17 characters long; the suggestion benchmark types it one character at a time.
const std::string kLine = "/command sub -opt";

// Entry 0 is named "command" and the rest "cmd1" to "cmd499", so all 500 names begin with "c" but
// only one goes on as "command". The subcommands sub0 to sub7 and options -opt0 to -opt7 give the
// later words of kLine something to begin.
std::vector<vondi::AgentSlashCommandEntry> catalogue() {
    std::vector<vondi::AgentSlashCommandEntry> commands(500);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        auto& c = commands[i];
        c.name = (i == 0 ? std::string("command") : "cmd" + std::to_string(i));
        c.aliases = {"c" + std::to_string(i)};
        c.description = "Command number " + std::to_string(i);
        for (int s = 0; s < 8; ++s) c.subcommands.push_back({.name = "sub" + std::to_string(s), .description = "s"});
        for (int o = 0; o < 8; ++o) c.options.push_back({.name = "-opt" + std::to_string(o), .description = "o"});
    }
    return commands;
}

void BM_SlashSuggestionsPerKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    const auto commands = catalogue();
    std::size_t length = 1;
    for (auto _ : state) {
        const std::string text = kLine.substr(0, length);
        const vondi::SlashInputTokens tokens = vondi::parseSlashInputTokens(text);
        benchmark::DoNotOptimize(tokens);
        benchmark::DoNotOptimize(vondi::computeSlashMatches(commands, text));
        // Runs through the lengths 1 to 17 and then starts over, since 17 % 17 + 1 is 1. Each
        // iteration is thus one keystroke, and the figure is an average over the whole line.
        length = length % kLine.size() + 1;
    }
}
BENCHMARK(BM_SlashSuggestionsPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_CompletionSyncBookkeeping(benchmark::State& state) {
    quillory::bench::goalMs(state, 0.5);
    vondi::GoAgentSessionState session;
    std::vector<vondi::ChatMessage> messages(2000);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i].id = "m" + std::to_string(i);
        messages[i].role = i % 2 ? "assistant" : "user";
        messages[i].content = "Message " + std::to_string(i) + " about the kitchen's water damage.";
    }
    // The messages are moved into the shared list once, so the loop reads the transcript without
    // copying it.
    session.messages = vondi::makeSharedList<vondi::ChatMessage>(std::move(messages));
    vondi::InlineCompletionCache cache;
    for (int i = 0; i < 64; ++i) {
        // Stores 64 ghosts, each under its own prefix with an empty suffix. The last, number 63,
        // is the one the loop asks for.
        cache.store(" the ceiling lining " + std::to_string(i), "Please check number " + std::to_string(i), "");
    }
    const vondi::CaretSplit anchor{"Please check number 63", ""};
    int step = 0;
    for (auto _ : state) {
        // Adds 0 to 7 characters of the ghost to the prefix it was stored under, as if the user
        // typed along with it. At step 3 the prefix is "Please check number 63 th", so the lookup
        // and the advance both have to deal with text that has moved past the anchor.
        const std::string prefix = "Please check number 63" + std::string(" the ceiling lining ").substr(0, step++ % 8);
        benchmark::DoNotOptimize(vondi::chatSuggestionRevision(session));
        benchmark::DoNotOptimize(cache.lookup(prefix, ""));
        benchmark::DoNotOptimize(vondi::advanceGhost(" the ceiling lining 63", anchor, {prefix, ""}));
    }
}
BENCHMARK(BM_CompletionSyncBookkeeping)->Unit(benchmark::kMillisecond);

// A floating panel in a window of its own, with sign-in taken as given and the 500 commands ready
// at once. The members are initialised in the order they are declared, so the scope finds its
// container. The window sits behind a unique_ptr so that the destructor can end it before the
// scope and the container.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {
            vondi::authenticatedChatSessionProvider.overrideWithValue(true),
            vondi::goAgentSlashCommandsProvider.overrideWith([](engine::Ref&) { return engine::makeReadyFuture(catalogue()); }),
        }});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    std::unique_ptr<Gtk::Window> owned = std::make_unique<Gtk::Window>();
    Gtk::Window& window = *owned;
    Gtk::Widget* panel = nullptr;

    Setting() {
        // This has to come before the panel is made, so that code which looks up the global
        // container finds this one.
        engine::initializeGlobalProviderContainer(container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        container->read(vondi::floatingChatPanelControllerProvider.notifier())->initializeDefaultPosition({1280, 720});
        panel = vondi::makeFloatingChatPanel(scope->ref(), {.sessionKey = kKey, .bounds = {1280, 720},
                                                            .identityKey = "global_chat_panel"});
        window.set_default_size(1280, 720);
        window.add(*panel);
        window.show_all();
        layOut();
    }
    // The panel goes first, while the scope and container it was built on still exist. settle()
    // after each widget runs the events its removal has queued, before the next thing they might
    // use is gone.
    ~Setting() {
        delete panel;
        settle();
        owned.reset();
        settle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    // Waits until the window has its real size and has painted once. The loop blocks for events
    // and ends only at a width of exactly 1280, so the constructor's default width and this number
    // have to change together.
    void layOut() {
        settle();
        while (window.get_allocated_width() != 1280) Gtk::Main::iteration(true);
        quillory::bench::painted(window);
        settle();
    }
    // Searches depth first with a stack of its own and returns the first widget of that name, or
    // null. It descends through get_children(), so internal children that a container does not
    // list are not found.
    Gtk::Widget* find(const std::string& name) {
        std::vector<Gtk::Widget*> stack{&window};
        while (!stack.empty()) {
            Gtk::Widget* w = stack.back();
            stack.pop_back();
            if (w->get_name() == name) return w;
            if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
                for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
            }
        }
        return nullptr;
    }
};

// Sends a press and a release straight to the field, without going through the display.
// gtk_widget_event runs the handlers before it returns, so a caller that times this call has their
// work in its figure.
void sendKey(Gtk::TextView& field, guint keyval) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference to the event's window, so the event has to be given one
        // of its own here.
        event->key.window = GDK_WINDOW(g_object_ref(field.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
        event->key.keyval = keyval;
        // Key bindings (Backspace, arrows) are looked up by the hardware key code, as the display gives it.
        GdkKeymapKey* entries = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &entries,
                                              &count) &&
            count > 0) {
            // The first key that yields the value is taken. If the keymap has none, code and group
            // keep the zeros of a new event.
            event->key.hardware_keycode = static_cast<guint16>(entries[0].keycode);
            event->key.group = static_cast<guint8>(entries[0].group);
        }
        g_free(entries);
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        // A new event has no device. The seat's keyboard is named so that handlers and input
        // methods asking for one get it.
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gtk_widget_event(GTK_WIDGET(field.gobj()), event);
        gdk_event_free(event);
    }
}

// Keystrokes into the composer with the suggestion list open, in a window on
// screen, each timed as its own work and its frame's layout and paint (the
// wait for the frame clock's tick left out).
void BM_KeystrokeWithSlashListOpenToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    auto* field = dynamic_cast<Gtk::TextView*>(setting.find("chat_input_field"));
    if (!field) {
        state.SkipWithError("no composer field");
        return;
    }
    field->grab_focus();
    // Setting "/c" is what opens the list. layOut() then lets it appear and paint, so its first
    // opening is not part of any keystroke.
    field->get_buffer()->set_text("/c");
    setting.layOut();
    // The list is looked up once and the pointer is used again after the loop, so the widget has
    // to stay in place throughout.
    Gtk::Widget* list = setting.find("chat_slash_suggestions");
    if (!list || !list->is_visible()) {
        state.SkipWithError("the suggestion list did not open");
        return;
    }
    // "/c" to "/cm" and "/cmd", and back by two Backspaces: the list stays open throughout.
    const guint keys[] = {GDK_KEY_m, GDK_KEY_d, GDK_KEY_BackSpace, GDK_KEY_BackSpace};
    int step = 0;
    double worst = 0;
    double idle = 0;
    for (auto _ : state) {
        // Four keys make one round and end at "/c" again, so the 60 iterations are 15 equal
        // rounds.
        const guint key = keys[step++ % 4];
        const double s = quillory::bench::workSeconds(setting.window, [&] { sendKey(*field, key); });
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        // The margin's rows are built at idle turns after the frame: not the keystroke's.
        state.PauseTiming();
        const auto idleStart = quillory::bench::FrameClock::now();
        Setting::settle();
        idle += std::chrono::duration<double>(quillory::bench::FrameClock::now() - idleStart).count();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1000;
    // The idle time is reported as an average for each keystroke, whereas worst_ms is the slowest
    // single one.
    state.counters["idle_after_ms"] = idle * 1000 / static_cast<double>(state.iterations());
    state.counters["list_visible"] = list->is_visible() ? 1 : 0;
}
BENCHMARK(BM_KeystrokeWithSlashListOpenToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// Gives the panel its session key and leaves the session parameters at their defaults. The key has
// to equal the one that GhostSetting passes to the panel and asks the providers for.
class BenchAdapter final : public vondi::ChatDomainAdapter {
public:
    explicit BenchAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }

private:
    std::string key_;
};

// A panel connected to the fake agent service on loopback, its composer holding five lines.
struct GhostSetting {
    // The agent holds on to this backend, so the backend is declared first and destroyed last.
    testing_support::FakeBackend backend;
    testing_support::FakeAgentService agent{backend};
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    Gtk::Window window;
    vondi::FloatingChatPanel* panel = nullptr;

    GhostSetting() {
        // The configuration is cleared and pointed at the backend before the container exists, so
        // the session connects there. The destructor resets it again, so later benchmarks do not
        // inherit the address.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        agent.setWorkerConnectedOnCreate(true);
        agent.setReuseSessionsOnCreate(true);
        // Only a prefix that ends in "Please check the" gets a completion. Once a space has been
        // typed the service has nothing to offer, so a ghost still on show then is the earlier one
        // moved on, not a new reply.
        agent.setCompletions([](const std::string& prefix, const std::string&) -> std::string {
            return prefix.ends_with("Please check the") ? " ceiling lining above the window and the skirting" : "";
        });
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        auto http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{.overrides = {
            vondi::httpClientProvider.overrideWithValue(http),
            vondi::authenticatedChatSessionProvider.overrideWithValue(true),
            vondi::vondiAdminStatusProvider.overrideWith([](engine::Ref&) { return engine::makeReadyFuture(false); }),
        }});
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        window.set_default_size(900, 720);
        panel = dynamic_cast<vondi::FloatingChatPanel*>(vondi::makeFloatingChatPanel(
            scope->ref(), {.sessionKey = "bench:ghost", .adapter = std::make_shared<BenchAdapter>("bench:ghost"),
                           .bounds = {900, 720}, .embedded = true}));
        window.add(*panel);
        window.show_all();
    }
    // The window is a plain member and outlives this body, so the panel is taken out of it before
    // being deleted. Idle work is run off before the scope goes and once more after the container
    // is disposed.
    ~GhostSetting() {
        window.remove();
        delete panel;
        testing_support::pumpUntilIdle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }
    // Runs the main loop until the session is both connected and has an id, or gives up after 30
    // seconds and returns false.
    bool connected() {
        return testing_support::pumpUntil(
            [&] {
                return container->read(vondi::goAgentSessionControllerProvider("bench:ghost")).isConnected &&
                       container->read(vondi::goAgentSessionIdProvider("bench:ghost")).has_value();
            },
            std::chrono::seconds(30));
    }
};

// The ghost moved on by a typed character of it, and shown again from the
// cache by the Backspace that takes that character back, each to its frame.
void BM_GhostInFiveLineComposer(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    GhostSetting setting;
    if (!setting.connected()) {
        state.SkipWithError("the session did not connect");
        return;
    }
    auto* field = dynamic_cast<Gtk::TextView*>(testing_support::findByName(setting.window, "chat_input_field"));
    if (!field) {
        state.SkipWithError("no composer field");
        return;
    }
    field->grab_focus();
    setting.panel->setComposerText("The kitchen after the leak:\nthe floor is dry\nthe wall is stained\n"
                                   "the door sticks\nPlease check the");
    auto buffer = field->get_buffer();
    // The ghost is part of the buffer's text but not of composerText(), so the two differ exactly
    // while one is shown.
    const bool shown = testing_support::pumpUntil(
        [&] { return buffer->get_text() != setting.panel->composerText(); }, std::chrono::seconds(10));
    if (!shown) {
        state.SkipWithError("no ghost was shown");
        return;
    }
    // Lets the frame with the first ghost pass, so the loop begins from a window already painted.
    quillory::bench::painted(setting.window);
    int step = 0;
    double moving = 0, showing = 0;
    std::size_t ghostLost = 0;
    for (auto _ : state) {
        // Even steps type a space, which is the ghost's own first character, and odd steps take it
        // back. Every pair therefore ends with the text it began with.
        const bool type = step++ % 2 == 0;
        const double s = quillory::bench::workSeconds(setting.window, [&] { sendKey(*field, type ? GDK_KEY_space : GDK_KEY_BackSpace); });
        (type ? moving : showing) += s;
        state.SetIterationTime(s);
        state.PauseTiming();
        testing_support::pumpUntilIdle();
        // Checked after the idle work, outside the timed part. A count above zero means that some
        // iterations timed a composer without a ghost.
        if (buffer->get_text() == setting.panel->composerText()) ++ghostLost;
        state.ResumeTiming();
    }
    // Each kind of step happens in half of the iterations, 20 of the 40 registered here. The
    // averages rely on that number being even.
    const double half = static_cast<double>(state.iterations()) / 2;
    state.counters["move_ms"] = 1000 * moving / half;
    state.counters["show_ms"] = 1000 * showing / half;
    // The buffer's count takes in the ghost; as the completion has no line break, the five lines
    // set above stay five.
    state.counters["field_lines"] = buffer->get_line_count();
    state.counters["ghost_lost"] = static_cast<double>(ghostLost);
}
BENCHMARK(BM_GhostInFiveLineComposer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // gtk_init_check returns false when no display can be opened, where gtk_init would end the
    // process, so the reason can be printed and 1 returned.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_composer_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The chat composer as the user types. Goals: the suggestions for each
// keystroke of "/command sub -opt" against a 500-command catalogue under
// 1 ms; the completion bookkeeping one sync does with a full cache (the
// conversation's revision over a 2,000-message transcript, the cache lookup
// and the ghost's advance) under 0.5 ms; a keystroke with the suggestion list
// open, to its painted frame, under 16 ms.
//   xvfb-run -a build/bench/chat_composer_bench

#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_slash_commands_provider.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "bench:composer";
const std::string kLine = "/command sub -opt";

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
    session.messages = vondi::makeSharedList<vondi::ChatMessage>(std::move(messages));
    vondi::InlineCompletionCache cache;
    for (int i = 0; i < 64; ++i) {
        cache.store(" the ceiling lining " + std::to_string(i), "Please check number " + std::to_string(i), "");
    }
    const vondi::CaretSplit anchor{"Please check number 63", ""};
    int step = 0;
    for (auto _ : state) {
        const std::string prefix = "Please check number 63" + std::string(" the ceiling lining ").substr(0, step++ % 8);
        benchmark::DoNotOptimize(vondi::chatSuggestionRevision(session));
        benchmark::DoNotOptimize(cache.lookup(prefix, ""));
        benchmark::DoNotOptimize(vondi::advanceGhost(" the ceiling lining 63", anchor, {prefix, ""}));
    }
}
BENCHMARK(BM_CompletionSyncBookkeeping)->Unit(benchmark::kMillisecond);

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {
            vondi::authenticatedChatSessionProvider.overrideWithValue(true),
            vondi::goAgentSlashCommandsProvider.overrideWith([](engine::Ref&) { return engine::makeReadyFuture(catalogue()); }),
        }});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::OffscreenWindow window;
    Gtk::Widget* panel = nullptr;

    Setting() {
        engine::initializeGlobalProviderContainer(container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        container->read(vondi::floatingChatPanelControllerProvider.notifier())->initializeDefaultPosition({1280, 720});
        panel = vondi::makeFloatingChatPanel(scope->ref(), {.sessionKey = kKey, .bounds = {1280, 720},
                                                            .identityKey = "global_chat_panel"});
        window.add(*panel);
        window.show_all();
        layOut();
    }
    ~Setting() {
        delete panel;
        settle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    void layOut() {
        settle();
        window.set_size_request(1280, 720);
        Gtk::Allocation allocation(0, 0, 1280, 720);
        window.size_allocate(allocation);
        settle();
    }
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

void sendKey(Gtk::TextView& field, guint keyval) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(field.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gtk_widget_event(GTK_WIDGET(field.gobj()), event);
        gdk_event_free(event);
    }
}

void BM_KeystrokeWithSlashListOpen(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    auto* field = dynamic_cast<Gtk::TextView*>(setting.find("chat_input_field"));
    if (!field) {
        state.SkipWithError("no composer field");
        return;
    }
    field->grab_focus();
    field->get_buffer()->set_text("/c");
    setting.layOut();
    Gtk::Widget* list = setting.find("chat_slash_suggestions");
    if (!list || !list->is_visible()) {
        state.SkipWithError("the suggestion list did not open");
        return;
    }
    // Typing further into the command name ("/cmd" still matches 499), then
    // back to "/c": the list stays open throughout.
    int step = 0;
    for (auto _ : state) {
        const int phase = step++ % 3;
        if (phase == 2) {
            field->get_buffer()->set_text("/c");
        } else {
            sendKey(*field, phase == 0 ? GDK_KEY_m : GDK_KEY_d);
        }
        setting.layOut();
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
    }
    state.counters["list_visible"] = list->is_visible() ? 1 : 0;
    state.counters["field_chars"] = static_cast<double>(field->get_buffer()->get_char_count());
}
BENCHMARK(BM_KeystrokeWithSlashListOpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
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

// Typing into the chat panel's composer while the panel shows a session of
// 2,000 messages. Goal on one core: keystroke to painted frame under 16 ms,
// with no transcript row built again (the transcript's build counter stays).
//   xvfb-run -a build/bench/chat_composer_bench

#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kKey = "bench:composer";

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {vondi::authenticatedChatSessionProvider.overrideWithValue(true)}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::OffscreenWindow window;
    Gtk::Widget* panel = nullptr;
    Gtk::TextView* field = nullptr;
    vondi::ChatTranscriptList* transcript = nullptr;

    Setting() {
        engine::initializeGlobalProviderContainer(container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        std::vector<vondi::ChatMessage> messages(2000);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            messages[i].id = "m" + std::to_string(i);
            messages[i].role = i % 2 ? "assistant" : "user";
            messages[i].content = "Message " + std::to_string(i) + " about the kitchen's water damage.";
        }
        vondi::GoAgentSessionStateChanges transcriptChanges;
        transcriptChanges.messages = vondi::makeSharedList<vondi::ChatMessage>(std::move(messages));
        container->read(vondi::goAgentSessionControllerProvider(kKey).notifier())->copyState(transcriptChanges);
        container->read(vondi::floatingChatPanelControllerProvider.notifier())->initializeDefaultPosition({1280, 720});
        panel = vondi::makeFloatingChatPanel(scope->ref(), {.sessionKey = kKey, .bounds = {1280, 720},
                                                            .identityKey = "global_chat_panel"});
        window.add(*panel);
        window.show_all();
        layOut();
        field = dynamic_cast<Gtk::TextView*>(find("chat_input_field"));
        transcript = findType<vondi::ChatTranscriptList>();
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
    std::vector<Gtk::Widget*> all() {
        std::vector<Gtk::Widget*> out;
        std::vector<Gtk::Widget*> stack{&window};
        while (!stack.empty()) {
            Gtk::Widget* w = stack.back();
            stack.pop_back();
            out.push_back(w);
            if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
                for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
            }
        }
        return out;
    }
    Gtk::Widget* find(const std::string& name) {
        for (Gtk::Widget* w : all()) {
            if (w->get_name() == name) return w;
        }
        return nullptr;
    }
    template <typename W>
    W* findType() {
        for (Gtk::Widget* w : all()) {
            if (auto* typed = dynamic_cast<W*>(w)) return typed;
        }
        return nullptr;
    }
    // One key down and up to the field, as the display delivers them.
    void key(guint keyval) {
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(field->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
            event->key.keyval = keyval;
            event->key.send_event = TRUE;
            event->key.time = GDK_CURRENT_TIME;
            gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
            gtk_widget_event(GTK_WIDGET(field->gobj()), event);
            gdk_event_free(event);
        }
    }
};

void BM_TypeIntoComposer(benchmark::State& state) {
    Setting setting;
    if (!setting.field || !setting.transcript) {
        state.SkipWithError("no composer field or transcript");
        return;
    }
    setting.field->grab_focus();
    const std::size_t built = setting.transcript->createdCount();
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Mostly letters, a word break now and then, the field emptied at times.
        if (step % 200 == 0) {
            setting.field->get_buffer()->set_text("");
        } else {
            setting.key(step % 7 == 0 ? GDK_KEY_space : GDK_KEY_a + step % 26);
        }
        setting.layOut();
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
    }
    state.counters["field_chars"] = static_cast<double>(setting.field->get_buffer()->get_char_count());
    state.counters["rows_built"] = static_cast<double>(setting.transcript->createdCount() - built);
    if (setting.transcript->createdCount() != built) state.SkipWithError("transcript rows were built again");
    if (setting.field->get_buffer()->get_char_count() == 0 && step % 200 != 0) {
        state.SkipWithError("no key reached the field");
    }
}
BENCHMARK(BM_TypeIntoComposer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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

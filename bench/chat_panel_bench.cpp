// The floating agent chat panel as the user moves it, over a session holding
// 2,000 messages. Goals on one core: every drag step, resize step, dock and
// undock re-laid out under 16 ms, and the conversation block never rebuilt
// by a drag (the same widget before and after); a keystroke into the
// composer to its painted frame under 16 ms, with no transcript row built again.
//   xvfb-run -a build/bench/chat_panel_bench

#include "bench/bench_goal.h"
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

// Puts a floating chat panel into an offscreen GTK window and times how long a change takes to
// come out as finished layout. Setting seeds the session, builds the panel under the same session
// key and lays it out once, all ahead of the timed loops. The benchmarks then move the geometry
// controller or send keys to the composer, and call layOut, which drains the main loop around a
// forced allocation. Rebuild checks run after the loops, so they add nothing to the times.
constexpr const char* kKey = "bench:session";

struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {vondi::authenticatedChatSessionProvider.overrideWithValue(true)}});
    // Must stay declared after container: members are initialised in declaration order and this
    // one dereferences it.
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::OffscreenWindow window;
    Gtk::Widget* panel = nullptr;
    // Kept for its address only, to compare with a later lookup; it is not dereferenced.
    Gtk::Widget* conversation = nullptr;

    Setting() {
        engine::initializeGlobalProviderContainer(container);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        std::vector<vondi::ChatMessage> messages(2000);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            messages[i].id = "m" + std::to_string(i);
            messages[i].content = "Message " + std::to_string(i) + " about the kitchen's water damage.";
        }
        vondi::GoAgentSessionStateChanges transcript;
        transcript.messages = vondi::makeSharedList<vondi::ChatMessage>(std::move(messages));
        // The messages go in before the panel is made, so its first build already sees all 2,000.
        controller()->copyState(transcript);
        geometry().initializeDefaultPosition({1280, 720});
        panel = vondi::makeFloatingChatPanel(scope->ref(), {.sessionKey = kKey, .bounds = {1280, 720},
                                                            .identityKey = "global_chat_panel"});
        window.add(*panel);
        window.show_all();
        layOut();
        conversation = find("chat_conversation");
    }
    // The panel goes first, while the scope and container it was built on still exist. Settling
    // then runs the work its removal queued, before the scope, the global container and the
    // container itself are taken down. The window is a member, so it is destroyed only after this
    // body.
    ~Setting() {
        delete panel;
        settle();
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
    std::shared_ptr<vondi::GoAgentSessionController> controller() {
        return container->read(vondi::goAgentSessionControllerProvider(kKey).notifier());
    }
    // The reference owns nothing, so use it only while the container is alive.
    vondi::FloatingChatPanelController& geometry() {
        return *container->read(vondi::floatingChatPanelControllerProvider.notifier());
    }
    // Runs what is ready now and never blocks; a timer that is not yet due is not waited for.
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    // The first settle lets a state change reach the widgets, the explicit allocation lays them
    // out at a fixed size, and the second settle runs whatever that allocation queued.
    void layOut() {
        settle();
        window.set_size_request(1280, 720);
        Gtk::Allocation allocation(0, 0, 1280, 720);
        window.size_allocate(allocation);
        settle();
    }
    // Depth-first search from the window itself, by widget name. Children are popped from the
    // back, so among widgets sharing a name the one under the last child wins. Gives null when
    // nothing matches.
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

void BM_DragFloatingPanel(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    int step = 0;
    for (auto _ : state) {
        ++step;
        // x runs through 200 to 599 and y through 40 to 59: step 1 gives (201, 41), step 400 is
        // back at (200, 40). Two steps in a row never ask for the same position, so no pass
        // repeats the last one.
        setting.geometry().updatePosition({200.0 + (step % 400), 40.0 + (step % 20)}, {1280, 720});
        setting.layOut();
    }
    if (setting.find("chat_conversation") != setting.conversation) state.SkipWithError("the conversation was rebuilt");
}
BENCHMARK(BM_DragFloatingPanel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ResizeFloatingPanel(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Width cycles through 400 to 699 and height through 300 to 549, so step 300 asks for 400
        // by 350. The second argument stays fixed.
        setting.geometry().updateSize({400.0 + (step % 300), 300.0 + (step % 250)}, {200, 40}, {1280, 720});
        setting.layOut();
    }
    if (setting.find("chat_conversation") != setting.conversation) state.SkipWithError("the conversation was rebuilt");
}
BENCHMARK(BM_ResizeFloatingPanel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DockAndUndock(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    for (auto _ : state) {
        // Each pass flips the state, so docking and undocking alternate and the reported time is a
        // mean of both.
        setting.geometry().toggleDocked();
        setting.layOut();
    }
}
BENCHMARK(BM_DockAndUndock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One key down and up to widget's text window, as the display delivers them.
void sendKey(Gtk::TextView& field, guint keyval) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference on the event's window, so the event needs one of its
        // own. The field must be realized by now, or it has no text window.
        event->key.window = GDK_WINDOW(g_object_ref(field.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        // Goes straight to the field, past the key dispatch of the toplevel window.
        gtk_widget_event(GTK_WIDGET(field.gobj()), event);
        gdk_event_free(event);
    }
}

void BM_TypeIntoComposer(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Setting setting;
    auto* field = dynamic_cast<Gtk::TextView*>(setting.find("chat_input_field"));
    vondi::ChatTranscriptList* transcript = nullptr;
    std::vector<Gtk::Widget*> stack{&setting.window};
    while (!stack.empty() && !transcript) {
        Gtk::Widget* w = stack.back();
        stack.pop_back();
        // Matched by type, not by name as find does; the loop ends at the first hit.
        transcript = dynamic_cast<vondi::ChatTranscriptList*>(w);
        if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
            for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
        }
    }
    if (!field || !transcript) {
        state.SkipWithError("no composer field or transcript");
        return;
    }
    field->grab_focus();
    // Rows built for the first layout are already in this count, so only later ones show up as a
    // difference.
    const std::size_t built = transcript->createdCount();
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Mostly letters, a word break now and then, the field emptied at times.
        if (step % 200 == 0) {
            // Emptying at step 200, after 199 keys, keeps the text short however many passes are
            // run.
            field->get_buffer()->set_text("");
        } else {
            // The keyvals for a to z are consecutive: step 27 gives 27 % 26 = 1, the letter b, and
            // step 28 is a multiple of 7, so a space.
            sendKey(*field, step % 7 == 0 ? GDK_KEY_space : GDK_KEY_a + step % 26);
        }
        setting.layOut();
        benchmark::DoNotOptimize(setting.window.get_pixbuf());
    }
    // Shows whether the keys really ended up in the buffer.
    state.counters["field_chars"] = static_cast<double>(field->get_buffer()->get_char_count());
    state.counters["rows_built"] = static_cast<double>(transcript->createdCount() - built);
    if (transcript->createdCount() != built) state.SkipWithError("transcript rows were built again");
}
BENCHMARK(BM_TypeIntoComposer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false without a display instead of ending the process. It also
    // takes GTK's own options out of argv before the benchmark library parses it.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_panel_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is created here, so gtkmm's type wrappers have to be set up by hand
    // before the first C++ widget.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

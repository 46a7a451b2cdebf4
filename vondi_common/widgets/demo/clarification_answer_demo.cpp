// The clarification answer control in its forms: free text, single select
// with and without the decision style, multi select with two chips chosen,
// and a free-text answer held while it is delivered. DEMO_DARK=1 for the
// dark theme; DEMO_SHOT=path saves a PNG; quits after DEMO_SECONDS (default 6).
#include "demo_support.h"
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

// Stacks captioned answer controls in one window, then drives two of them from an idle callback so
// that their later states can be seen as well. The add lambda packs a caption and a control and
// returns the control, and main keeps the pointers it wants to drive. The controls differ only in
// the inputs they get: options, style flags and the callback that receives the answer. That
// callback returns a future, and the one from held stays open for the whole run.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.clarificationdemo");
    registerIconFonts(CLARIFICATION_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    // Nothing completes this, so an answer that waits on its future stays in delivery until the
    // demo quits. It is declared before the window because the last control's callback refers to
    // it.
    engine::Completer<void> held;
    // The co_return makes this lambda a coroutine that accepts the answer and finishes without
    // waiting for anything.
    const auto answered = [](std::string) -> engine::Future<void> { co_return; };

    Gtk::Window window;
    window.set_title("clarification answers");
    window.set_default_size(640, 560);
    Gtk::Box rows(Gtk::ORIENTATION_VERTICAL, 14);
    rows.set_border_width(20);
    provideAppTheme(rows, theme);
    const auto add = [&](const std::string& caption, ClarificationAnswerInputs inputs) {
        auto* label = Gtk::manage(new Gtk::Label(caption, Gtk::ALIGN_START));
        label->set_opacity(0.6);
        rows.pack_start(*label, false, false);
        auto* control = Gtk::manage(new ClarificationAnswerWidget(scope.ref(), std::move(inputs)));
        rows.pack_start(*control, false, false);
        return control;
    };
    add("Free text", {.onAnswer = answered});
    add("Single select", {.options = std::vector<std::string>{"Plasterboard", "Brick", "Timber"}, .onAnswer = answered});
    add("Single select, decision style", {.options = std::vector<std::string>{"Yes, include it", "No", "Maybe later"}, .decisionStyle = true, .onAnswer = answered});
    auto* multi = add("Multi select, two chosen",
                      {.options = std::vector<std::string>{"Walls", "Ceilings", "Floors", "Skirting"}, .multiSelect = true, .onAnswer = answered});
    auto* pending = add("Free text, answer being delivered",
                        {.onAnswer = [&held](std::string) { return held.future(); }});
    window.add(rows);
    window.show_all();
    // Choose two chips and hold one answer, as a user would.
    Glib::signal_idle().connect_once([multi, pending] {
        // Runs once the main loop is turning, after show_all. Each control is searched depth first
        // with an explicit stack, and inner widgets are found by name, as the demo holds no
        // pointers to them.
        for (Gtk::Widget* root : {static_cast<Gtk::Widget*>(multi), static_cast<Gtk::Widget*>(pending)}) {
            std::vector<Gtk::Widget*> stack{root};
            while (!stack.empty()) {
                Gtk::Widget* w = stack.back();
                stack.pop_back();
                const std::string name = w->get_name();
                // The casts below are unchecked, so these names must belong to toggle buttons, and
                // the answer field's name to an entry.
                if (name == "clarification_chip_1" || name == "clarification_chip_3") {
                    static_cast<Gtk::ToggleButton*>(w)->set_active(true);
                }
                if (name == "clarification_answer_field") {
                    // The text has to be in place before activate(), which acts like pressing
                    // Enter in the entry.
                    static_cast<Gtk::Entry*>(w)->set_text("Two coats on the walls");
                    static_cast<Gtk::Entry*>(w)->activate();
                }
                if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
                    for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
                }
            }
        }
    });
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

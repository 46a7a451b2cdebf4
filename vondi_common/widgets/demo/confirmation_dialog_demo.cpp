// The confirmation card over a screen ("Rewind to here?"), or with
// DEMO_ARCHIVE=1 the archive question.
#include "demo_support.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

// Shows a small screen inside an overlay layer and opens one of two confirmations over it shortly
// after the window appears. The layer holds the screen as its content, and the dialog calls
// receive that screen as the widget to open from. The environment is read once before the timer
// starts, and hiding the window ends the run.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.confirmationdemo");
    Gtk::Window window;
    window.set_title("confirmation dialog");
    window.set_default_size(800, 560);
    demo::applyBrightness();

    engine::ui::OverlayLayer layer;
    Gtk::Box screen(Gtk::ORIENTATION_VERTICAL, 12);
    screen.set_border_width(24);
    for (const char* line : {"Agent chat", "Measure the north wall from sheet A-201.", "Done: 42.6 m2 of cladding."}) {
        screen.pack_start(*Gtk::manage(new Gtk::Label(line, Gtk::ALIGN_START)), false, false);
    }
    layer.setContent(screen);
    window.add(layer);
    window.show_all();

    const char* archive = std::getenv("DEMO_ARCHIVE");
    // The 200 ms wait lets the main loop start and the window appear first. The lambda refers to
    // main's locals, which live until run returns. The user's choice is not used, so ignoreError()
    // drops the outcome.
    engine::Timer open(std::chrono::milliseconds(200), [&] {
        if (archive && std::string(archive) == "1") {
            vondi::showArchiveConfirmDialog(screen, "Report: Roof survey, 12 Queen Street", "Archive report?")
                .ignoreError();
        } else {
            vondi::showOverlayConfirmation(screen, {.title = "Rewind to here?",
                                                    .message = "Messages after this one are removed from the chat.",
                                                    .icon = "history",
                                                    .confirmLabel = "Rewind"})
                .ignoreError();
        }
    });
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

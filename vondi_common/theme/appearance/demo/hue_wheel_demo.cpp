// The accent colour dialog with its hue wheel, opened over a small window at
// the product's default accent; DEMO_DARK=1 for the dark look. Quits by
// itself after a few seconds (DEMO_SECONDS).
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "vondi_common/theme/appearance/demo/demo_theme.h"
#include "vondi_common/theme/appearance/widgets/color_picker_dialog.h"

#include <gtkmm.h>

#include <chrono>
#include <memory>

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.huewheeldemo");
    engine::installGlibExceptionHandler();
    appearance_demo::applyDemoBrightness();

    Gtk::Window window;
    window.set_title("hue wheel");
    window.set_default_size(480, 480);
    Gtk::Label hint("The accent colour dialog");
    window.add(hint);
    window.show_all();

    std::unique_ptr<vondi::ColorPickerDialog> dialog;
    engine::Timer open(std::chrono::milliseconds(200), [&] {
        dialog = std::make_unique<vondi::ColorPickerDialog>(window, "Choose Accent Color", "Apply", 0xFF39BF97u,
                                                            [](std::optional<std::uint32_t>) {});
        dialog->show();
    });
    engine::Timer quit(std::chrono::seconds(appearance_demo::demoSeconds(6)), [&] { window.hide(); });
    return app->run(window, argc, argv);
}

// The appearance panel hosted like a settings tab: its callbacks change a
// record that is shown again. DEMO_GRADIENT=1 starts in gradient mode with
// Sunset Glow and the builder open (a third colour added); DEMO_DARK=1 for the dark look, DEMO_HEIGHT
// for a taller window. Quits by
// itself after a few seconds (DEMO_SECONDS).
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "testing/widgets.h"
#include "vondi_common/theme/appearance/demo/demo_theme.h"
#include "vondi_common/theme/appearance/widgets/appearance_settings_panel.h"
#include "vondi_common/theme/appearance/widgets/custom_gradient_builder.h"

#include <gtkmm.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.appearancedemo");
    engine::installGlibExceptionHandler();
    appearance_demo::applyDemoBrightness();

    vondi::UIPreferencesBase record;
    record.accentColor = 0xFF39BF97u;
    const char* gradient = std::getenv("DEMO_GRADIENT");
    if (gradient && *gradient == '1') {
        record.useGradient = true;
        record.gradientConfig = vondi::GradientPresets::sunsetGlow();
    }

    Gtk::Window window;
    window.set_title("appearance panel");
    const char* height = std::getenv("DEMO_HEIGHT");
    window.set_default_size(720, height ? std::atoi(height) : 1000);
    Gtk::ScrolledWindow scroller;
    vondi::AppearanceSettingsPanel* panel = nullptr;
    auto update = [&](auto change) {
        change(record);
        panel->setPreferences(record);
    };
    panel = Gtk::manage(new vondi::AppearanceSettingsPanel(
        record, {
                    .onThemeModeChanged = [&](vondi::ThemeMode m) { update([&](auto& r) { r.themeMode = m; }); },
                    .onAccentColorChanged = [&](std::uint32_t c) { update([&](auto& r) { r.accentColor = c; }); },
                    .onGradientModeChanged =
                        [&](bool on) {
                            update([&](auto& r) {
                                r.useGradient = on;
                                if (on && !r.gradientConfig) r.gradientConfig = vondi::GradientPresets::vibrantMesh();
                            });
                        },
                    .onGradientChanged =
                        [&](const vondi::GradientConfig& g) {
                            update([&](auto& r) {
                                r.useGradient = true;
                                r.gradientConfig = g;
                            });
                        },
                    .onStyleChanged = [&](vondi::AppStyle s) { update([&](auto& r) { r.appStyle = s; }); },
                }));
    panel->set_margin_start(24);
    panel->set_margin_end(24);
    panel->set_margin_top(24);
    panel->set_margin_bottom(24);
    if (panel->gradientBuilder()) panel->gradientBuilder()->set_expanded(true);
    scroller.add(*panel);
    window.add(scroller);
    window.show_all();

    // A third colour, so the chips show their remove badges.
    engine::Timer addColor(std::chrono::milliseconds(300), [&] {
        if (panel->gradientBuilder()) testing_support::click(*panel, "gradient_chip_add");
    });
    engine::Timer quit(std::chrono::seconds(appearance_demo::demoSeconds(6)), [&] { window.hide(); });
    return app->run(window, argc, argv);
}

// The appearance picker for a look under Xvfb, over an app bar in the chrome gradient:
//   DEMO_SCENE=popover|builder|color|mobile, DEMO_WIDTH, DEMO_HEIGHT, DEMO_DARK=1,
//   DEMO_SECONDS (default 6).
#include "app/core/app_ui_preferences.h"
#include "app/core/appearance/appearance_quick_picker.h"
#include "app/core/ui_preferences_controller.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/chrome_gradient_surface.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

namespace {

// An empty variable counts as unset, so DEMO_WIDTH= gives the fallback text and not a width of 0.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.appearancedemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering here runs the application's startup before the widgets below are built, instead
    // of leaving it to run.
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    demo::applyBrightness();
    const std::string scene = env("DEMO_SCENE", "popover");

    // The popover shows a preset in use; the builder a custom three-colour gradient.
    quillory::AppUIPreferences record;
    record.useGradient = true;
    // The color scene goes through the builder too, so it shares the custom gradient; chip 1,
    // which it clicks, is then the second colour, 0xFFEC4899.
    record.gradientConfig = scene == "popover" || scene == "mobile"
                                ? GradientPresets::sunsetGlow()
                                : GradientConfig{{0xFF667EEAu, 0xFFEC4899u, 0xFFF59E0Bu}, std::nullopt,
                                                 GradientDirection::diagonalTLBR, std::nullopt};
    // The store has to be in place and filled before the picker's controllers load from it, so
    // each write is run to its end here.
    Preferences::setInstance(Preferences::inMemory());
    testing_support::runUntilComplete(
        Preferences::instance()->setString("ui_preferences", record.toJson().dump()));
    testing_support::runUntilComplete(
        Preferences::instance()->setString("themeMode", demo::darkRequested() ? "dark" : "light"));

    // The theme is worked out from the same record that was just stored, so the page and the
    // picker's marks agree.
    const AppThemeData theme =
        AppTheme::getTheme(record.effectiveAccentColor(), record.appStyle, demo::darkRequested(), 1);
    installAppTheme(theme);

    // Declared before the window so that they are destroyed after it: the picker uses the scope's
    // ref, and the scope uses the container.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("Quillory");
    window.set_decorated(false);
    window.move(0, 0);
    // Only the default width depends on the scene, 600 for mobile and 1280 otherwise; text that is
    // not a number becomes 0 through atoi.
    const int width = std::atoi(env("DEMO_WIDTH", scene == "mobile" ? "600" : "1280").c_str());
    const int height = std::atoi(env("DEMO_HEIGHT", "720").c_str());
    window.set_default_size(width, height);

    engine::ui::OverlayLayer layer;
    // Provided before the content goes in, because the picker looks its theme up when it mounts.
    provideAppTheme(layer, theme);
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* bar = Gtk::manage(new ChromeGradientSurface(quillory::getActiveGradient(record)));
    bar->set_size_request(-1, 56);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    bar->pack_start(*row, true, true);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<span foreground='white' weight='600' size='large'>Dashboard</span>");
    title->set_margin_start(20);
    row->pack_start(*title, false, false);
    Gtk::Widget* picker = quillory::makeAppearanceQuickPicker(scope.ref());
    picker->set_margin_end(16);
    row->pack_end(*picker, false, false);
    page->pack_start(*bar, false, false);
    auto* body = Gtk::manage(new Gtk::Label("Projects, reports and files appear here."));
    body->get_style_context()->add_class("dim-label");
    page->pack_start(*body, true, true);
    layer.setContent(*page);
    window.add(layer);
    window.show_all();

    int phase = 0;
    // The tick at 300 ms only counts, the one at 600 ms opens the scene, and later ones return at
    // once, so the scene is opened a single time after the window has had a moment to appear.
    engine::PeriodicTimer drive(std::chrono::milliseconds(300), [&](int) {
        ++phase;
        if (phase != 2) return;
        if (scene == "mobile") {
            // There is no drawer here, so the picker button stands in as the opener; it serves
            // only to find the layer.
            quillory::showMobileAppearanceDialog(scope.ref(), *picker);
            return;
        }
        // Each click needs widgets that the click before it creates, so the loop is pumped in
        // between.
        testing_support::click(window, "appearance_quick_picker");
        testing_support::pumpUntilIdle();
        if (scene == "builder" || scene == "color") {
            testing_support::click(window, "appearance_customize");
            testing_support::pumpUntilIdle();
        }
        if (scene == "color") testing_support::click(window, "appearance_color_chip_1");
    });
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

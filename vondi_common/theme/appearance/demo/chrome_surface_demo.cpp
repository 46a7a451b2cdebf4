// Two chrome surfaces under one scope, as the shell places them: a sidebar
// and a header band beside it, painted as one window-anchored gradient (the
// header band 64 high), with a plain page below the header. DEMO_PRESET=0
// uses the accent's header colours instead of Sunset Glow; DEMO_DARK=1 for
// the dark look. Quits by itself after a few seconds (DEMO_SECONDS).
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/theme/appearance/chrome_gradient_surface.h"
#include "vondi_common/theme/appearance/demo/demo_theme.h"
#include "vondi_common/theme/appearance/gradient_config.h"

#include <gtkmm.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.chromedemo");
    engine::installGlibExceptionHandler();
    appearance_demo::applyDemoBrightness();

    const char* preset = std::getenv("DEMO_PRESET");
    const bool usePreset = !preset || *preset != '0';
    // The accent's header colours, as the shell derives them.
    const auto headerColors = vondi::AppTheme::getHeaderGradientFromColor(0xFF39BF97u);
    const vondi::LinearGradient accentHeader{vondi::Alignment::topCenter(), vondi::Alignment::bottomCenter(),
                                             {headerColors[0], headerColors[1]}, std::nullopt};
    const vondi::LinearGradient gradient =
        usePreset ? vondi::GradientPresets::sunsetGlow().toLinearGradient() : accentHeader;

    Gtk::Window window;
    window.set_title("chrome surfaces");
    window.set_default_size(900, 600);
    Gtk::Box shell(Gtk::ORIENTATION_HORIZONTAL);
    vondi::AppChromeScope::provide(shell, vondi::AppChromeScope{gradient, 64});

    vondi::ChromeGradientSurface sidebar(accentHeader);
    sidebar.set_size_request(220, -1);
    Gtk::Label sidebarLabel("Sidebar");
    sidebarLabel.set_margin_top(80);
    sidebar.pack_start(sidebarLabel, false, false);

    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    vondi::ChromeGradientSurface header(accentHeader);
    header.set_size_request(-1, 64);
    Gtk::Label headerLabel("Header band");
    headerLabel.set_margin_top(22);
    header.pack_start(headerLabel, false, false);
    Gtk::Label page("Page content");
    page.set_vexpand(true);
    column.pack_start(header, false, false);
    column.pack_start(page, true, true);

    shell.pack_start(sidebar, false, false);
    shell.pack_start(column, true, true);
    window.add(shell);
    window.show_all();

    engine::Timer quit(std::chrono::seconds(appearance_demo::demoSeconds(6)), [&] { window.hide(); });
    return app->run(window, argc, argv);
}

// The dashboard's quick-create menus against a loopback backend, saved as PNG
// files: the small and the large "New" button, the menu open with an import
// entry, a creation running (the spinners) with the creation dialog the
// handler opened and the menu opened again over it, and the floating menu closed and open at 600 px.
//   dashboard_menus_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/dashboard/widgets/dashboard_fab_menu.h"
#include "app/screens/dashboard/widgets/new_menu_button.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <string>

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

// Builds the backend, the session and the widgets in that order, then drives the menus through a
// list of timed steps. The widgets are made once and stay for the whole run; the steps just click,
// resize and take pictures.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    // Without uniqueness a second demo started meanwhile runs by itself instead of handing over to
    // the first.
    auto app = Gtk::Application::create("app.quillory.dashboardmenusdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering by hand runs the application's startup now and not when the main loop begins.
    app->register_application();
    engine::installGlibExceptionHandler();
    // The icon fonts have to be there before the first icon is laid out.
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    const std::string suffix = dark ? "_dark" : "_light";

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/marketing/contacts",
               Reply::json(200, Json::object({{"items", Json::array()}, {"total", 0}})));
    backend.on("POST", "/go-api/assessments", Reply::json(200, Json::array()));
    vondi::Config::resetForTesting();
    // Declared after the backend it is given, so it is destroyed before it.
    testing_support::DemoSession session(backend);
    const auto& container = session.shared();
    {
        // One enabled integration gives the menu its import entry. It is written straight into the
        // controller's state, because the backend above has no reply set for reading integrations.
        vondi::IntegrationsState state;
        state.integrations["fergus"] = {vondi::FergusIntegration::fromSettings(vondi::integrationSettingsFromJson(
            vondi::Json::object({{"instanceId", "fergus-1"}, {"isEnabled", true}}), "fergus"))};
        container->read(vondi::integrationsControllerProvider.notifier())->setState(state);
    }

    Gtk::Window window;
    window.set_title("dashboard menus");
    window.set_default_size(1280, 800);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Overlay page;
    page.set_name("demo_page");
    // The theme is given to the outermost widget. The nesting is window, toasts, layer, page,
    // content, so menus and dialogs placed over the page lie under the themed widget too.
    vondi::provideAppTheme(toasts, theme);
    Gtk::Box content(Gtk::ORIENTATION_VERTICAL, 24);
    content.set_border_width(24);
    vondi::setOwnStylesheet(content, "demo-page", "box { background-color: @theme_base_color; }");
    page.add(content);
    layer.setContent(page);
    toasts.setContent(layer);
    window.add(toasts);

    // Both "New" buttons share this one creation, so a creation started once makes both of them
    // busy. The floating menu further down is not given it.
    auto creation = std::make_shared<NewMenuCreation>(page, session.ref());
    Gtk::Box bar(Gtk::ORIENTATION_HORIZONTAL, 12);
    bar.pack_start(*vondi::plainLabel("Dashboard", "demo_title"), false, false);
    auto* small = Gtk::manage(new NewMenuButton(session.ref(), {.creation = creation}));
    bar.pack_end(*small, false, false);
    content.pack_start(bar, false, false);
    Gtk::Box welcome(Gtk::ORIENTATION_VERTICAL, 12);
    welcome.set_halign(Gtk::ALIGN_CENTER);
    welcome.pack_start(*vondi::plainLabel("Create your first assessment", "demo_welcome"), false, false);
    welcome.pack_start(*Gtk::manage(new NewMenuButton(
                           session.ref(), {.style = NewMenuButtonStyle::large, .iconSize = 22, .creation = creation})),
                       false, false);
    content.pack_start(welcome, false, false);
    // Added as an overlay child, the floating menu lies over the content and takes no room from
    // it.
    auto* fab = Gtk::manage(new DashboardFabMenu(session.ref(), {}));
    fab->set_margin_end(16);
    fab->set_margin_bottom(16);
    page.add_overlay(*fab);
    window.show_all();

    // The empty steps give the main loop a turn to lay out what the step before opened or resized.
    // The front child of the small button's widget must be the button itself, as the cast relies
    // on it. Clicking it toggles the menu: the second click closes it before the creation starts,
    // and the fourth closes it again so that closeTop() meets the creation dialog. The window
    // narrows to 600 px after that, with nothing left open over the page.
    std::vector<std::function<void()>> steps = {
        [] {},
        [&] { demo::snapshot(window, out + "/new_menu_buttons" + suffix + ".png"); },
        [&] { static_cast<Gtk::Button*>(small->get_children().front())->clicked(); },
        [] {},
        [&] { demo::snapshot(window, out + "/new_menu_open" + suffix + ".png"); },
        [&] { static_cast<Gtk::Button*>(small->get_children().front())->clicked(); },
        [&] { creation->start({}, {}); },
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/new_menu_creating" + suffix + ".png"); },
        // The menu opened again while the creation runs: its entry is busy.
        [&] { static_cast<Gtk::Button*>(small->get_children().front())->clicked(); },
        [] {},
        [&] { demo::snapshot(window, out + "/new_menu_creating_menu" + suffix + ".png"); },
        [&] { static_cast<Gtk::Button*>(small->get_children().front())->clicked(); },
        [&] { layer.closeTop(); },
        [&] { window.resize(600, 800); },
        [] {},
        [&] { demo::snapshot(window, out + "/fab_closed_600" + suffix + ".png"); },
        [&] { fab->toggle(); },
        [] {},
        [&] { demo::snapshot(window, out + "/fab_open_600" + suffix + ".png"); },
        [&] { window.hide(); },
    };
    // The status is kept so that the session can end after the last step but while the widgets
    // using it still exist.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}

// The navigation chrome for a look under Xvfb: the app bar over the sidebar
// on the chrome gradient, with a signed-in demo user.
//   DEMO_LOCATION (default "/dashboard"), DEMO_WIDTH, DEMO_HEIGHT,
//   DEMO_COLLAPSED=1 (stored icons-only), DEMO_MENU=1 (opens the account menu),
//   DEMO_ACTIONS=3 (publishes that many page actions), DEMO_SECONDS (default 6).
#include "app/core/navigation/navigation_sidebar.h"
#include "app/core/navigation/unified_app_bar.h"
#include "app/core/ui_preferences_controller.h"
#include "app/services/providers/route_providers.h"
#include "app/services/providers/ticket_providers.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

namespace {

// A variable that is set but empty counts as unset, so DEMO_LOCATION="" still gives "/dashboard".
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Finishes with a fixed user without waiting for anything, so the account tile can show "Ann Lee"
// and the e-mail without a server.
class DemoAuth : public vondi::AuthController {
protected:
    engine::Future<vondi::UserPtr> build() override {
        co_return vondi::User::fromJson(vondi::Json::object(
            {{"id", "u1"}, {"email", "ann.lee@example.com"}, {"firstName", "Ann"}, {"lastName", "Lee"}}));
    }
};

// A finished check with the value true is what the utility row needs before it shows its tickets
// button.
class DemoTickets : public quillory::TicketProjectFoundNotifier {
protected:
    engine::Future<bool> build() override { co_return true; }
};

}  // namespace

int main(int argc, char** argv) {
    // NON_UNIQUE lets several demos run side by side; otherwise a second start would hand over to
    // the running instance.
    auto app = Gtk::Application::create("app.quillory.navigationdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, which initialises GTK. The fonts, theme and
    // widgets below are set up before run(), so it cannot wait until then.
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const auto theme = vondi::AppTheme::getTheme(quillory::AppUIPreferences::defaults().accentColor,
                                                 vondi::AppStyle::cupertino, demo::darkRequested(), 1);
    vondi::installAppTheme(theme);

    auto preferences = quillory::AppUIPreferences::defaults();
    if (env("DEMO_COLLAPSED", "0") == "1") preferences = preferences.copyWith({}, true);
    // The preferences are stored as JSON text inside the outer JSON object, hence the dump(). The
    // in-memory instance is in place before the provider container is created.
    vondi::Preferences::setInstance(vondi::Preferences::inMemory(
        vondi::Json::object({{"ui_preferences", preferences.toJson().dump()}})));

    engine::ProviderContainer container(
        {.overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<DemoAuth>(); }),
                       quillory::ticketProjectFoundProvider.overrideWith(
                           [] { return std::make_shared<DemoTickets>(); })}});
    engine::ListenerScope scope(container);

    const std::string location = env("DEMO_LOCATION", "/dashboard");
    // atoi returns 0 for text that is not a number, so a mistyped width falls under the 768 limit
    // below and leaves out the sidebar.
    const int width = std::atoi(env("DEMO_WIDTH", "1280").c_str());
    const int actionCount = std::atoi(env("DEMO_ACTIONS", "0").c_str());
    // Declared outside the block so that the subscription lasts until main returns and not just
    // until the actions are published.
    engine::Subscription actionsKept;
    if (actionCount > 0) {
        const char* icons[] = {"download", "share", "print", "edit", "delete"};
        std::vector<quillory::PageAction> actions;
        // Limited to the five icons above: DEMO_ACTIONS=3 publishes download, share and print,
        // while 9 publishes all five.
        for (int i = 0; i < actionCount && i < 5; ++i) {
            actions.push_back(quillory::PageAction{.name = std::string("action_") + icons[i],
                                                   .tooltip = icons[i],
                                                   .materialIcon = icons[i],
                                                   .onPressed = [] {}});
        }
        // The actions are published under the path without its query, cut the same way as
        // args.location in the shell builder. "/records/7?tab=a" gives "/records/7"; without a "?"
        // find returns npos and the whole string is kept.
        const std::string path = location.substr(0, location.find('?'));
        // The listener ignores the values; it is there to hold a subscription, taken before the
        // actions are written.
        actionsKept = container.listen(quillory::pageActionsProvider(path), [](const auto&) {});
        container.read(quillory::pageActionsProvider(path).notifier())->update([&](const auto&) { return actions; });
    }

    // Each page is just its own URI as text, which makes it visible where a click in the chrome
    // has led.
    auto page = [](const engine::PageContext& context) -> Gtk::Widget* {
        auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
        label->set_margin_top(24);
        label->set_valign(Gtk::ALIGN_START);
        label->show();
        return label;
    };
    engine::ShellRoute shell;
    for (const char* path : {"/dashboard", "/records/:id", "/reports", "/settings", "/settings/profile",
                             "/ovrin/projects", "/ovrin/projects/:id"}) {
        shell.routes.push_back(engine::Route{.path = path, .builder = page});
    }
    // Captures main's locals by reference, which works because they exist until run() has
    // returned.
    shell.builder = [&](const engine::ShellContext& context) -> Gtk::Widget* {
        auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        quillory::UnifiedAppBarArgs args;
        args.location = context.state.uri.substr(0, context.state.uri.find('?'));
        // The trailing slash matters: "/records/7" gets a back button, a bare "/records" would
        // not.
        args.showBackButton = args.location.starts_with("/records/");
        frame->pack_start(*quillory::makeUnifiedAppBar(scope.ref(), args), Gtk::PACK_SHRINK);
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        // Narrow windows get no sidebar, only the app bar over the page.
        if (width >= 768) body->pack_start(*quillory::makeNavigationSidebar(scope.ref(), args.location), Gtk::PACK_SHRINK);
        body->pack_start(context.navigator, Gtk::PACK_EXPAND_WIDGET);
        frame->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
        // The scope is provided on the frame, which holds the app bar and the sidebar, so gradient
        // surfaces in both take this gradient instead of their own.
        vondi::AppChromeScope::provide(*frame, {quillory::getActiveGradient(preferences), 64});
        frame->show_all();
        return frame;
    };
    auto router = std::make_shared<engine::Router>(
        engine::RouterConfig{.routes = {engine::RouteNode(std::move(shell))}, .initialLocation = location});

    Gtk::Window window;
    window.set_title("Quillory");
    window.set_decorated(false);
    window.move(0, 0);
    window.set_default_size(width, std::atoi(env("DEMO_HEIGHT", "720").c_str()));
    vondi::provideAppTheme(window, theme);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    // The router view has to sit inside the overlay layer, because the account button searches
    // from itself for the layer that shows the profile dialog.
    layer.setContent(*Gtk::manage(new engine::RouterView(router, scope.ref())));
    toasts.setContent(layer);
    window.add(toasts);
    window.show_all();

    // The delay gives the window 1.5 seconds in the running main loop before the click. The button
    // is found by its widget name, so renaming it there means changing it here too.
    engine::Timer openMenu(std::chrono::milliseconds(1500), [&] {
        if (env("DEMO_MENU", "0") == "1") testing_support::click(window, "account_menu_button");
    });
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

// Shows the application's router at one location, for looking at pages:
// routes_demo LOCATION [in|out]

#include "app/core/routing/auth_router.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/preferences.h"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

// Replaces the real sign-in: build() completes with a fixed user or a null one, so the redirect
// sees the state chosen on the command line.
class DemoAuthController : public vondi::AuthController {
public:
    explicit DemoAuthController(bool signedIn) : signedIn_(signedIn) {}
    engine::Future<vondi::UserPtr> build() override {
        if (!signedIn_) co_return vondi::UserPtr();
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }

private:
    bool signedIn_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string location = argc > 1 ? argv[1] : "/dashboard";
    bool signedIn = argc <= 2 || std::string(argv[2]) != "out";
    // A count of one hides LOCATION and in|out from GApplication, which would otherwise take them
    // for files to open.
    int gtkArgc = 1;
    auto app = Gtk::Application::create(gtkArgc, argv, "test.quillory.routes_demo", Gio::APPLICATION_NON_UNIQUE);
    vondi::Preferences::setInstance(vondi::Preferences::inMemory());
    auto session = std::make_shared<DemoAuthController>(signedIn);
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::authControllerProvider.overrideWith([session] { return session; })}});
    // Locals are destroyed in reverse order: the window goes before the scope its RouterView was
    // given, and the scope before the container.
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    window.set_title("Quillory routes");
    auto router = container->read(quillory::authRouterProvider);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* view = Gtk::manage(new engine::RouterView(router, scope.ref()));
    overlay->setContent(*view);
    window.add(*overlay);
    window.show_all();
    // Navigates from inside the running main loop, 200 ms after the window was asked to show. The
    // callback holds its own reference to the router and a copy of the location.
    Glib::signal_timeout().connect_once([router, location] { router->go(location); }, 200);
    return app->run(window);
}

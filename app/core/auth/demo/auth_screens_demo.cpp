// The product's sign-in pages for a look under Xvfb:
//   DEMO_SCREEN=login|signup|verify|confirm|error|toasts, DEMO_WIDTH, DEMO_HEIGHT,
//   DEMO_FILLED=1 (the sign-up form submitted with mistakes), DEMO_SECONDS (default 6).
#include "app/core/auth/account_phase_views.h"
#include "app/core/auth/confirmation_forms.h"
#include "app/core/auth/login_screen.h"
#include "app/core/auth/signup_screen.h"
#include "app/core/build_context_extensions.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "engine/async/stream.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/auth/app_version.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

namespace {

// Nobody signed in; a sign-up wants the e-mailed code.
class DemoIdentity : public AuthService {
public:
    engine::Future<identity::SignInResult> signIn(std::string, std::string, engine::AbortSignal) override {
        co_return identity::SignInResult{};
    }
    engine::Future<identity::SignUpResult> signUp(std::string, std::string, std::vector<AuthUserAttribute>) override {
        co_return identity::SignUpResult{};
    }
    // Not a coroutine, as it has no co_return: the exception leaves the call itself, before a
    // Future exists. The pages call it inside the try block that also holds their co_await, so
    // they catch it in the same way. No code is accepted here, so the confirmation pages stay in
    // place and show their error.
    engine::Future<identity::SignUpResult> confirmSignUp(std::string, std::string) override {
        throw IdentityException("CodeMismatchException", "Invalid verification code provided, please try again.");
    }
    engine::Future<identity::CodeDelivery> resendSignUpCode(std::string) override { co_return identity::CodeDelivery{}; }
    engine::Future<identity::CodeDelivery> resetPassword(std::string) override { co_return identity::CodeDelivery{}; }
    engine::Future<void> confirmResetPassword(std::string, std::string, std::string) override { co_return; }
    engine::Future<identity::SignInResult> signInWithProvider(AuthProvider, engine::AbortSignal) override {
        co_return identity::SignInResult{};
    }
    engine::Future<std::optional<AuthUser>> currentUser() override { co_return std::nullopt; }
    engine::Stream<AuthHubEvent> authEvents() override { return events_.stream(); }

private:
    // Nothing is ever added, so listeners get a stream without events.
    engine::StreamController<AuthHubEvent> events_;
};

// An unset variable and an empty one both give the fallback: DEMO_WIDTH= still means 1280.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Builds a page directly, without the flow that normally leads to it. The callbacks are empty, so
// the links that would leave the page do nothing.
Gtk::Widget* demoPage(const std::string& screen, const engine::Ref& ref, const std::shared_ptr<AuthService>& service) {
    if (screen == "verify") {
        return Gtk::manage(new quillory::VerificationForm(ref, service, "ann.lee@example.com", [] {}, [] {}));
    }
    if (screen == "confirm") {
        return Gtk::manage(new quillory::CustomConfirmSignUpForm(ref, service, "ann.lee@example.com", [] {}, [] {}));
    }
    if (screen == "error") {
        // make_exception_ptr creates the failure without throwing it, in the form the view takes
        // from a failed state.
        return Gtk::manage(new quillory::AuthLoadErrorView(
            ref, std::make_exception_ptr(NetworkError("Connection refused", "NETWORK_ERROR")),
            []() -> engine::Future<void> { co_return; }, []() -> engine::Future<void> { co_return; }));
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // NON_UNIQUE lets several demos run side by side; otherwise a second start would hand over to
    // the first process.
    auto app = Gtk::Application::create("app.quillory.authdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, which initialises GTK. The widgets below are
    // created before run(), so it cannot be left to that call.
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    installAppTheme(AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, false, 1));
    // These process-wide hooks are set before a page is built, with answers that need no backend.
    Preferences::setInstance(Preferences::inMemory());
    setAppVersionSource([]() -> engine::Future<std::string> { co_return "1.0.0"; });
    quillory::setBackendEnvironmentRuntimeSwitcher([]() -> engine::Future<void> { co_return; });

    auto service = std::make_shared<DemoIdentity>();
    // The login route finds the service through this provider, while demoPage() is handed the same
    // object directly. The cast gives the override the base type it holds.
    engine::ProviderContainer container({.overrides = {loginAuthServiceOverrideProvider.overrideWithValue(
                                             std::static_pointer_cast<AuthService>(service))}});
    engine::ListenerScope scope(container);

    const std::string screen = env("DEMO_SCREEN", "login");
    engine::RouterConfig config;
    // "signup" opens /signup, "login" and "toasts" open /login, and other names such as "verify"
    // go to /demo, where demoPage() picks the page.
    config.initialLocation = screen == "signup" ? "/signup" : screen == "login" || screen == "toasts" ? "/login" : "/demo";
    // The /demo builder captures screen and service by value, since it is stored in the router and
    // called later.
    config.routes = {
        engine::Route{.path = "/login",
                      .builder = [](const engine::PageContext& c) { return quillory::makeLoginScreen(c.ref, std::nullopt); }},
        engine::Route{.path = "/signup",
                      .builder = [](const engine::PageContext& c) { return quillory::makeSignupScreen(c.ref); }},
        engine::Route{.path = "/demo",
                      .builder = [screen, service](const engine::PageContext& c) {
                          auto* page = demoPage(screen, c.ref, service);
                          page->show_all();
                          return page;
                      }},
    };
    auto router = std::make_shared<engine::Router>(std::move(config));

    Gtk::Window window;
    window.set_title("Quillory");
    window.set_decorated(false);
    window.move(0, 0);
    window.set_default_size(std::atoi(env("DEMO_WIDTH", "1280").c_str()), std::atoi(env("DEMO_HEIGHT", "720").c_str()));
    engine::ui::ToastLayer toasts;
    // Three is also the number of toasts sent by the "toasts" screen, so they can be seen
    // together.
    toasts.setMaxVisible(3);
    toasts.setContent(*Gtk::manage(new engine::RouterView(router, scope.ref())));
    window.add(toasts);
    window.show_all();

    // Counts ticks of 300 ms. The scripts wait for the third, about 900 ms in, so that the main
    // loop has had time to build and show the page; the test for equality makes them run once.
    int phase = 0;
    // The callback captures locals by reference. They are declared before the timer, so it is
    // destroyed ahead of them.
    engine::PeriodicTimer drive(std::chrono::milliseconds(300), [&](int) {
        ++phase;
        if (phase == 3 && screen == "toasts") {
            quillory::BuildContextExtensions::showSuccessToast(toasts, "Project saved");
            quillory::BuildContextExtensions::showWarningToast(toasts, "Two line items have no price yet");
            quillory::BuildContextExtensions::showErrorToast(toasts, "Save failed", std::string("timeout"));
        }
        if (phase == 3 && screen == "signup" && env("DEMO_FILLED", "0") == "1") {
            testing_support::typeInto(window, "signup-first-name", "Ann");
            testing_support::typeInto(window, "signup-email", "ann.lee@example");
            testing_support::typeInto(window, "phone-number-digits", "41234");
            testing_support::typeInto(window, "signup-password", "secret");
            testing_support::click(window, "signup-submit");
        }
        if (phase == 3 && screen == "verify") {
            // Five characters are enough for this page to call the service, so the demo shows the
            // exception's text in the error box.
            testing_support::typeInto(window, "verify-code", "12345");
            testing_support::click(window, "verify-submit");
        }
        if (phase == 3 && screen == "confirm") {
            // The same five characters are stopped by checkCode(), so here the message appears
            // under the field and the service is not called.
            testing_support::typeInto(window, "confirm-code", "12345");
            testing_support::click(window, "confirm-submit");
        }
    });
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

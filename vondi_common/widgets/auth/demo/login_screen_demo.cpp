// The shared login screen at one step, width and brightness, for a look
// under Xvfb:
//   DEMO_STEP=signIn|signUp|confirmSignUp|resetPassword|confirmResetPassword
//   DEMO_WIDTH=900 (window width), DEMO_DARK=1, DEMO_SELECTOR=1 (backend
//   selector shown), DEMO_ERROR=1 (a failed sign-in), DEMO_SECONDS (default 6).
#include "../../demo/demo_support.h"
#include "engine/async/stream.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/shared_login_screen.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

namespace {

// Nobody signed in; a sign-in is refused as the identity service refuses a wrong password.
class DemoAuthService : public AuthService {
public:
    // The body holds no co_return, so this is a plain function: the exception leaves the call
    // itself instead of travelling in the returned future. Code that awaits the call inside a try
    // block catches it in the same place either way.
    engine::Future<identity::SignInResult> signIn(std::string, std::string, engine::AbortSignal) override {
        throw IdentityException("NotAuthorizedException", "Incorrect username or password.");
    }
    engine::Future<identity::SignUpResult> signUp(std::string, std::string, std::vector<AuthUserAttribute>) override {
        co_return identity::SignUpResult{};
    }
    engine::Future<identity::SignUpResult> confirmSignUp(std::string, std::string) override {
        co_return identity::SignUpResult{};
    }
    engine::Future<identity::CodeDelivery> resendSignUpCode(std::string) override { co_return identity::CodeDelivery{}; }
    engine::Future<identity::CodeDelivery> resetPassword(std::string) override { co_return identity::CodeDelivery{}; }
    engine::Future<void> confirmResetPassword(std::string, std::string, std::string) override { co_return; }
    engine::Future<identity::SignInResult> signInWithProvider(AuthProvider, engine::AbortSignal) override {
        co_return identity::SignInResult{};
    }
    engine::Future<std::optional<AuthUser>> currentUser() override { co_return std::nullopt; }
    // Nothing in this class adds an event, so the stream stays silent and no service event moves
    // the screen off the step being looked at.
    engine::Stream<AuthHubEvent> authEvents() override { return events_.stream(); }

private:
    engine::StreamController<AuthHubEvent> events_;
};

// signIn is left out of the loop because it is the answer for no match: "resetPassword" finds its
// step, while "resetpassword" or a misspelt name opens the sign-in form.
AuthenticatorStep stepNamed(const std::string& name) {
    for (auto step : {AuthenticatorStep::signUp, AuthenticatorStep::confirmSignUp, AuthenticatorStep::resetPassword,
                      AuthenticatorStep::confirmResetPassword}) {
        if (authenticatorStepName(step) == name) return step;
    }
    return AuthenticatorStep::signIn;
}

// A variable that is set but empty counts as unset, so DEMO_WIDTH= still opens at 900. The result
// is a copy, so a later change to the environment does not reach it.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // Non-unique, so that several demos at different steps or widths can run side by side instead
    // of activating the first one.
    auto app = Gtk::Application::create("app.quillory.logindemo", Gio::APPLICATION_NON_UNIQUE);
    // Registration emits the startup signal, in which GTK is initialised. The widgets below are
    // made before run(), so it cannot be left to run().
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    installAppTheme(AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, dark, 1));
    // The demo's stored settings stay in memory: the user's own file is left alone.
    Preferences::setInstance(Preferences::inMemory());
    // The failed sign-in's user-name lookup reaches no real backend: a closed loopback port answers.
    auto settings = Config::deploymentSettings();
    // Both URLs are replaced so that the lookup stays local whichever environment is chosen; the
    // other settings keep their values.
    settings.prodRestUrl = "http://127.0.0.1:9";
    settings.testRestUrl = "http://127.0.0.1:9";
    Config::setDeploymentSettings(settings);
    // Not awaited, as the main loop is not running yet. The screen reads the flag for itself in
    // loadEnvironmentOverride, after that method's first await.
    if (env("DEMO_SELECTOR", "0") == "1") engine::unawaited(Config::setBackendSelectorVisible());

    // With this override the screen's buildAuthenticator finds a service and runs its own state
    // machine over it. The container is declared before the window and the timer, so it is
    // destroyed after them.
    engine::ProviderContainer container(
        {.overrides = {loginAuthServiceOverrideProvider.overrideWithValue(std::make_shared<DemoAuthService>())}});
    engine::ListenerScope scope(container);

    SharedLoginScreenOptions options;
    options.taglines = {"Estimate every job from the same drawings your team builds from.",
                        "Measured takeoffs, priced in minutes."};
    // StepFrame calls this on each arrangement, after deleting the previous logo, so it must build
    // a new icon every time. The size is 56 in the two-column layout and 40 in the single column.
    options.logoBuilder = [](Gtk::Widget&, int size) -> Gtk::Widget* {
        auto* icon = Gtk::manage(Glib::wrap(materialIcon("architecture", size)));
        icon->get_style_context()->add_class("theme-primary");
        return icon;
    };
    options.privacyPolicyUrl = "https://example.test/privacy";
    options.signInTitle = "Welcome back";
    options.signInSubtitle = "Sign in to continue to your projects.";
    options.signUpTitle = "Create your account";
    options.signUpSubtitle = "Start estimating in a few minutes.";
    // Changes nothing but must be set: without a callback, handleEnvironmentChanged throws and
    // takes its failure path.
    options.onEnvironmentChanged = [](std::optional<ConfigEnvironment>) -> engine::Future<void> { co_return; };
    options.socialProviders = {AuthProvider::apple, AuthProvider::google};

    Gtk::Window window;
    window.set_title("login screen");
    window.set_default_size(std::atoi(env("DEMO_WIDTH", "900").c_str()), 860);
    engine::ui::ToastLayer toasts;
    auto* screen = Gtk::manage(new SharedLoginScreen(scope.ref(), std::move(options)));
    toasts.setContent(*screen);
    window.add(toasts);
    window.show_all();

    // Once the authenticator has loaded: go to the asked-for step, then fill the sign-in form.
    const AuthenticatorStep step = stepNamed(env("DEMO_STEP", "signIn"));
    // Phase 0 waits for loading to end and changes the step, phase 1 fills the form one tick (100
    // ms) later, when the step's widgets exist, and phase 2 leaves the remaining ticks idle.
    int phase = 0;
    engine::PeriodicTimer drive(std::chrono::milliseconds(100), [&](int) {
        auto* authenticator = screen->authenticator();
        if (!authenticator || authenticator->state()->currentStep() == AuthenticatorStep::loading) return;
        auto state = authenticator->state();
        if (phase == 0) {
            phase = 1;
            // These two steps continue for a user name that an earlier step would have collected;
            // none ran here, so it is set by hand.
            if (step == AuthenticatorStep::confirmSignUp || step == AuthenticatorStep::confirmResetPassword) {
                state->changeStep(step);
                state->setUsername("ann.lee@example.com");
            } else if (step != AuthenticatorStep::signIn) {
                state->changeStep(step);
            }
        } else if (phase == 1) {
            // Advanced before the work, so the typing and the click happen once although the timer
            // keeps ticking.
            phase = 2;
            if (step != AuthenticatorStep::signIn) return;
            testing_support::typeInto(*screen, "signin-email", "ann.lee@example.com");
            testing_support::typeInto(*screen, "signin-password", "not-my-password");
            if (env("DEMO_ERROR", "0") == "1") testing_support::click(*screen, "signin-submit");
        }
    });
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}

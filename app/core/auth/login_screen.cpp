/*
 * Shows the sign-in page and takes a signed-in user on to the destination route. LoginScreen sets
 * up the shared sign-in widget through callbacks, which supply the sign-up and confirmation forms,
 * the look and the view after sign-in. That view is an AccountPhaseView: it listens to
 * authControllerProvider and asks the screen to turn each state into a progress, error or welcome
 * view. A loaded user starts two ways out, a navigation after the welcome is drawn and a
 * two-second timer that acts if the route is still /login. Callbacks that may outlast the screen
 * test a weak pointer to alive_ first.
 */
#include "app/core/auth/login_screen.h"

#include "engine/ui/widget_signals.h"

#include "app/core/auth/account_phase_views.h"
#include "app/core/auth/auth_page_parts.h"
#include "app/core/auth/confirmation_forms.h"
#include "app/core/auth/signup_form.h"
#include "app/core/build_context_extensions.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "engine/async/timer.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/auth/authenticator_state.h"
#include "vondi_common/widgets/auth/shared_login_screen.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <memory>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::vector<std::string>& loginTaglines() {
    static const std::vector<std::string> taglines{
        "Behind this login screen lies the ability to measure buildings with your mind. Well, almost.",
        "Enter your credentials to activate your building X-ray vision. No spandex required.",
        "Sign in to discover why tape measures are filing for unemployment.",
        "Login now and watch as your productivity goes from 'meh' to 'how is that even possible?'",
        "The magic happens after login. The REAL magic, not the sad party trick kind.",
        "Your building assessment superpowers are just one login away. Cape not included.",
        "Sign in to join the secret society of people who finish work before lunch.",
        "Login to discover why your competitors keep giving you suspicious looks.",
        "Enter now to find out why building inspectors are calling us 'that unfair advantage'.",
        "Behind this door: The ability to impress clients so much they'll think you're cheating.",
        "Sign in to access technology so advanced, it's basically sorcery with a user interface.",
        "Login to transform from 'regular building professional' to 'building assessment wizard'.",
        "Your password unlocks the ability to finish a week's work before your coffee gets cold.",
        "Sign in to discover why manual measurements are going extinct faster than dinosaurs.",
        "Login to join the elite club of people who laugh at the phrase 'it'll take all day'.",
        "Enter your credentials to activate your building whisperer abilities.",
        "Sign in to find out why clipboards are organizing a protest against us.",
        "Login to discover the real reason your colleagues think you've cloned yourself.",
        "Your building assessment Hogwarts acceptance letter is waiting behind this login screen.",
    };
    return taglines;
}

// The path of a location: the destination can carry a chat question in its query, which logs must not.
std::string locationPath(const std::string& location) {
    // "/chat?q=roof" becomes "/chat". Without a "?" or "#" the search gives npos, and substr then
    // returns the whole location.
    return location.substr(0, location.find_first_of("?#"));
}

// Declared ahead because AccountPhaseView holds a reference to it; onMount(), which calls into the
// screen, is defined after the full class.
class LoginScreen;

// Shows what the sign-in session's state calls for, asking the screen each time it changes.
class AccountPhaseView : public engine::ui::View<Gtk::Box> {
public:
    AccountPhaseView(engine::Ref ref, LoginScreen& screen)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), screen_(screen) {
        set_name("login-account-phase");
        set_hexpand(true);
        set_vexpand(true);
    }

protected:
    void onMount() override;

private:
    LoginScreen& screen_;
};

class LoginScreen : public engine::ui::View<Gtk::Box> {
public:
    // Without a from location the user ends up on /dashboard.
    LoginScreen(engine::Ref ref, std::optional<std::string> from)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          destination_(from.value_or("/dashboard")),
          alive_(std::make_shared<char>()) {
        set_name("login-screen");
        set_hexpand(true);
        set_vexpand(true);
        installAuthFormStyles();
        buildShared();
    }

    // The view for one state of the sign-in session.
    Gtk::Widget* accountPhase(const engine::AsyncValue<vondi::UserPtr>& state) {
        const vondi::UserPtr user = state.hasValue() ? state.value() : nullptr;
        // Loading outranks an error, and an error outranks data. The returns below follow the same
        // order, so a state that is loading again shows progress even if it still carries an old
        // error.
        const std::string kind = state.isLoading() ? "loading" : state.hasError() ? "error" : "data";
        const std::string errorText = state.hasError() ? vondi::errorText(state.error()) : "";
        // Identifies a state for logging, for example "data|u1|none" or "error|none|timeout". The
        // same state can arrive repeatedly, and the comparison keeps its warning from being logged
        // again each time.
        const std::string signature =
            kind + "|" + (user ? user->id : std::string("none")) + "|" + (state.hasError() ? errorText : "none");
        if (signature != lastSignature_) {
            lastSignature_ = signature;
            if (state.hasError() && !state.isLoading()) vondi::logWarning("Auth state has error: " + errorText);
        }
        if (state.isLoading()) return makeAuthProgressView(kLoadingAccountMessage);
        if (state.hasError()) {
            // The retry and sign-out actions may be called after the screen is gone. They test
            // this before read() touches the screen and then return a finished future.
            std::weak_ptr<char> alive = alive_;
            return Gtk::manage(new AuthLoadErrorView(
                ref(), state.error(),
                [this, alive]() -> engine::Future<void> {
                    if (alive.expired()) return engine::makeReadyFuture();
                    return read(vondi::authControllerProvider.notifier())->initializeFromSession();
                },
                [this, alive]() -> engine::Future<void> {
                    if (alive.expired()) return engine::makeReadyFuture();
                    return read(vondi::authControllerProvider.notifier())->signOut();
                }));
        }
        // Neither loading nor failed, but without a user: shown as still loading, and no
        // navigation starts.
        if (!user) return makeAuthProgressView(kLoadingAccountMessage);
        // An active timer means that a welcome is already under way. A further user state gets a
        // plain progress view and starts neither a second timer nor a second navigation.
        if (fallbackTimer_.isActive()) return makeAuthProgressView(kSigningInMessage);
        fallbackTimer_.start(std::chrono::seconds(2), [this] { onFallbackTimer(); });
        Gtk::Widget* welcome = makeAuthProgressView(kSigningInMessage);
        // "After the current frame" counts from the frame that shows the welcome: the view
        // is put in place on the idle turn after this build, so a frame callback registered
        // now would run before it is ever drawn and leave without a word.
        std::weak_ptr<char> alive = alive_;
        auto once = std::make_shared<bool>(false);
        // A widget is mapped again each time it reappears. The first time, exchange() returns
        // false and the navigation is set up; after that it returns true and the handler leaves.
        // The flag is shared because the lambda outlives this call.
        welcome->signal_map().connect([this, alive, once] {
            if (alive.expired() || std::exchange(*once, true)) return;
            // Held in a member, so the subscription outlasts the welcome view that set it up.
            directNavigation_ = afterFrame([this] {
                vondi::logInfo("Auth fully ready - navigating directly to " + locationPath(destination_) +
                               " (CDN fix)");
                // A failure here is logged and goes no further; the fallback timer is still there
                // for another try.
                try {
                    goToDestination();
                } catch (...) {
                    vondi::logError("Direct navigation failed: " + vondi::errorText(std::current_exception()));
                }
            });
        });
        return welcome;
    }

private:
    // Throws when no router shows the screen. The frame callback and the timer catch and log that,
    // while onAuthenticated lets it pass to its caller.
    void goToDestination() {
        auto router = engine::routerOf(*this);
        if (!router) throw std::runtime_error("the login screen is not shown by a router");
        router->go(destination_);
    }

    void onFallbackTimer() {
        auto router = engine::routerOf(*this);
        // Compares the path without the query, so "/login?from=x" still counts as the login page.
        // Once the direct navigation has worked, the path differs and nothing happens.
        if (router && locationPath(router->location()) == "/login") {
            vondi::logInfo("Fallback timer triggered - forcing navigation to " + locationPath(destination_) +
                           " (CDN safety net)");
            try {
                goToDestination();
            } catch (...) {
                vondi::logWarning("Fallback timer navigation failed (likely disposed): " +
                                  vondi::errorText(std::current_exception()));
            }
        }
        // Done even if navigation failed or was not needed: while the timer counts as active,
        // accountPhase() shows no new welcome, so a later user state could not start over.
        fallbackTimer_.cancel();
    }

    // Called anew by each buildShared(), so values read here, such as the social providers,
    // reflect the configuration at that moment.
    vondi::SharedLoginScreenOptions options() {
        vondi::SharedLoginScreenOptions o;
        o.taglines = loginTaglines();
        // The height follows the width at 0.6, so a size of 50 gives a logo of 50 by 30.
        o.logoBuilder = [](Gtk::Widget&, int size) { return buildAuthLogo(size, 0.6 * size); };
        o.onAuthenticated = [this](Gtk::Widget&) { goToDestination(); };
        o.privacyPolicyUrl = privacyPolicyUrl();
        o.signInTitle = "Welcome back";
        o.signInSubtitle = "Sign in to your account to continue your supernatural building assessment journey";
        o.signUpTitle = "Create your account";
        o.signUpSubtitle = "Join the building assessment revolution.";
        const auto theme = signInFormTheme();
        vondi::LinearGradient gradient;
        gradient.begin = vondi::Alignment::topLeft();
        gradient.end = vondi::Alignment::bottomRight();
        // The container colour may be unset. Primary then fills both ends, which gives an even
        // colour.
        gradient.colors = {theme.colorScheme.primary, theme.colorScheme.primaryContainer
                                                          ? theme.colorScheme.primaryContainer
                                                          : theme.colorScheme.primary};
        o.brandGradient = gradient;
        o.allowSignUp = !vondi::Config::isTest();
        o.signUpBuilder = [this](Gtk::Widget&, const std::shared_ptr<vondi::AuthenticatorState>& state) {
            // The form's callbacks hold the flow state weakly: they do not prolong its life, and a
            // call after it is gone does nothing.
            std::weak_ptr<vondi::AuthenticatorState> flow = state;
            const auto toSignIn = [flow] {
                if (auto s = flow.lock()) s->changeStep(vondi::AuthenticatorStep::signIn);
            };
            // A finished sign-up and the sign-in link both lead to the sign-in step; the string
            // passed on success is not used.
            return static_cast<Gtk::Widget*>(Gtk::manage(new CustomSignUpForm(
                ref(), state->serviceHandle(), [toSignIn](const std::string&) { toSignIn(); }, toSignIn)));
        };
        o.confirmSignUpBuilder = [this](Gtk::Widget&, const std::shared_ptr<vondi::AuthenticatorState>& state) {
            std::weak_ptr<vondi::AuthenticatorState> flow = state;
            // Confirming leads to the sign-in step and going back leads to sign-up. The address
            // shown is the username the flow holds at the time of building.
            return static_cast<Gtk::Widget*>(Gtk::manage(new CustomConfirmSignUpForm(
                ref(), state->serviceHandle(), state->username(),
                [flow] {
                    if (auto s = flow.lock()) s->changeStep(vondi::AuthenticatorStep::signIn);
                },
                [flow] {
                    if (auto s = flow.lock()) s->changeStep(vondi::AuthenticatorStep::signUp);
                })));
        };
        o.themeBuilder = [](Gtk::Widget&) { return signInFormTheme(); };
        o.authenticatedBuilder = [this](Gtk::Widget&) -> Gtk::Widget* {
            return Gtk::manage(new AccountPhaseView(ref(), *this));
        };
        std::weak_ptr<char> alive = alive_;
        o.onEnvironmentChanged = [this, alive](std::optional<vondi::ConfigEnvironment> environment) {
            return environmentChanged(alive, this, environment);
        };
        o.socialProviders = vondi::socialProvidersFromCloudConfig(cloudconfig());
        return o;
    }

    // Replaces the shared screen; on the first call shared_ is null and the delete does nothing.
    // After an environment change it runs from an idle callback, which sigc::track_obj drops if
    // the screen is destroyed first. show_all() is needed because makeLoginScreen() shows just the
    // outer box.
    void buildShared() {
        delete shared_;
        shared_ = Gtk::manage(new vondi::SharedLoginScreen(ref(), options()));
        pack_start(*shared_, true, true);
        shared_->show_all();
    }

    // Static, with what it needs as parameters, because a coroutine copies its parameters into its
    // frame. The captures of a lambda coroutine would stay in the lambda object and be lost with
    // it while the switch is awaited.
    static engine::Future<void> environmentChanged(std::weak_ptr<char> alive, LoginScreen* screen,
                                                   std::optional<vondi::ConfigEnvironment> environment) {
        try {
            co_await switchBackendEnvironmentRuntime();
        } catch (...) {
            const auto error = std::current_exception();
            // With the screen still there, the user sees a toast and the caller gets the exception
            // too. With the screen gone, the failure ends here.
            if (!alive.expired()) {
                BuildContextExtensions::showErrorToast(
                    *screen, "Failed to switch backend environment: " + vondi::errorText(error));
                std::rethrow_exception(error);
            }
            co_return;
        }
        // The screen may have been destroyed during the wait, so this comes before it is used
        // again.
        if (alive.expired()) co_return;
        const std::string label = environment ? std::string(environment->label()) : "Default";
        BuildContextExtensions::showInfoToast(*screen,
                                              "Backend environment set to " + label + ". Cognito and API endpoints switched.");
        // Sign-up and the social buttons follow the new environment. Not inside the shared
        // screen's own call: the idle turn replaces it.
        Glib::signal_idle().connect_once(sigc::track_obj([screen] { screen->buildShared(); }, *screen));
    }

    // The full location, query included, is what the router gets; log lines use locationPath() of
    // it.
    std::string destination_;
    // The value is never read. It is released with the screen, which makes the weak copies held by
    // callbacks expire.
    std::shared_ptr<char> alive_;
    std::string lastSignature_;
    // Also serves as the mark that a welcome is under way, through isActive().
    engine::Timer fallbackTimer_;
    engine::Subscription directNavigation_;
    vondi::SharedLoginScreen* shared_ = nullptr;
};

// Starts listening on mount. fireImmediately handles the current state at once; otherwise a user
// loaded earlier would leave the view empty until the next change.
void AccountPhaseView::onMount() {
    listen(
        vondi::authControllerProvider,
        [this](const engine::AsyncValue<vondi::UserPtr>& state) {
            Gtk::Widget* next = screen_.accountPhase(state);
            // The sign-in or sign-out may come from a button inside the old view.
            engine::ui::destroyChildrenOnIdle(*this);
            pack_start(*next, true, true);
            next->show_all();
        },
        {.fireImmediately = true});
}

}  // namespace

// The result is managed, so the container that takes it owns it. show() is enough, as
// buildShared() has already shown the contents.
Gtk::Widget* makeLoginScreen(const engine::Ref& ref, std::optional<std::string> from) {
    auto* screen = Gtk::manage(new LoginScreen(ref, std::move(from)));
    screen->show();
    return screen;
}

}  // namespace quillory

// The product's sign-in pages under a real router: the account phase after
// sign-in, the environment selector, the sign-up form and its checks, the
// two confirmation forms, the load-error view and the stand-alone sign-up page.
#include "app/core/auth/account_phase_views.h"
#include "app/core/auth/auth_page_parts.h"
#include "app/core/auth/confirmation_forms.h"
#include "app/core/auth/login_screen.h"
#include "app/core/auth/signup_form.h"
#include "app/core/auth/signup_screen.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/auth/app_version.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/auth_forms.h"
#include "vondi_common/widgets/auth/authenticator_state.h"
#include "vondi_common/widgets/auth/shared_login_screen.h"
#include "vondi_common/widgets/auth/tests/auth_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using auth_testing::LogCapture;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::identity::CodeDelivery;
using vondi::identity::SignUpResult;
using vondi::identity::SignUpStep;

// The identity operations, answered as each test scripts them; every call is recorded.
class ScriptedIdentityService : public vondi::AuthService {
public:
    std::optional<vondi::AuthUser> user;
    std::vector<std::string> calls;
    std::function<engine::Future<SignUpResult>()> onSignUp = [] { return ready(SignUpResult{true, SignUpStep::done, ""}); };
    std::function<engine::Future<SignUpResult>()> onConfirm = [] { return ready(SignUpResult{true, SignUpStep::done, ""}); };
    std::function<engine::Future<CodeDelivery>()> onResend = [] { return engine::makeReadyFuture(CodeDelivery{}); };
    engine::StreamController<vondi::AuthHubEvent> events;

    static engine::Future<SignUpResult> ready(SignUpResult r) { return engine::makeReadyFuture(std::move(r)); }

    engine::Future<vondi::identity::SignInResult> signIn(std::string username, std::string, engine::AbortSignal) override {
        calls.push_back("signIn " + username);
        return engine::makeReadyFuture(vondi::identity::SignInResult{.isSignedIn = true});
    }
    engine::Future<SignUpResult> signUp(std::string username, std::string password,
                                        std::vector<vondi::AuthUserAttribute> attributes) override {
        std::string call = "signUp " + username + " password=" + password;
        for (const auto& a : attributes) call += " " + a.key + "=" + a.value;
        calls.push_back(call);
        return onSignUp();
    }
    engine::Future<SignUpResult> confirmSignUp(std::string username, std::string code) override {
        calls.push_back("confirmSignUp " + username + " " + code);
        return onConfirm();
    }
    engine::Future<CodeDelivery> resendSignUpCode(std::string username) override {
        calls.push_back("resendSignUpCode " + username);
        return onResend();
    }
    engine::Future<CodeDelivery> resetPassword(std::string username) override {
        calls.push_back("resetPassword " + username);
        return engine::makeReadyFuture(CodeDelivery{});
    }
    engine::Future<void> confirmResetPassword(std::string, std::string, std::string) override {
        return engine::makeReadyFuture();
    }
    engine::Future<vondi::identity::SignInResult> signInWithProvider(vondi::AuthProvider, engine::AbortSignal) override {
        return engine::makeReadyFuture(vondi::identity::SignInResult{});
    }
    engine::Future<std::optional<vondi::AuthUser>> currentUser() override { return engine::makeReadyFuture(user); }
    engine::Stream<vondi::AuthHubEvent> authEvents() override { return events.stream(); }
};

// The sign-in session's state, set by the test.
class ScriptedSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void report(vondi::UserPtr user) { setData(std::move(user)); }
    void fail(std::exception_ptr error) { setError(std::move(error)); }
    void reload() { setLoading(); }
};

class ScriptedLauncher : public url_launcher::UrlLauncherPlatform {
public:
    bool opens = true;
    std::vector<std::string> launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(opens);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

vondi::UserPtr userNamed(const std::string& id) {
    auto user = std::make_shared<vondi::User>();
    user->id = id;
    return user;
}

class AuthScreensTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::unique_ptr<LogCapture> logs;
    std::shared_ptr<ScriptedIdentityService> service = std::make_shared<ScriptedIdentityService>();
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::ListenerHandle sessionWatch;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    // The switcher start-up would register; scripted per test.
    int switches = 0;
    std::optional<std::string> switchFailure;
    // "/dashboard" sends the first visit back to "/login" (a navigation that did not take).
    bool bounceDashboardOnce = false;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        logs = std::make_unique<LogCapture>();
        vondi::Config::resetForTesting();
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        vondi::setAppVersionSource([]() -> engine::Future<std::string> { co_return "2.4.1"; });
        quillory::setBackendEnvironmentRuntimeSwitcher([this]() -> engine::Future<void> {
            ++switches;
            if (switchFailure) throw std::runtime_error(*switchFailure);
            co_return;
        });
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::loginAuthServiceOverrideProvider.overrideWithValue(
                              std::static_pointer_cast<vondi::AuthService>(service)),
                          vondi::authControllerProvider.overrideWith([this] { return session; })}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The session exists before any page watches it, as at start-up.
        sessionWatch = scope->ref().listen(vondi::authControllerProvider, [](const engine::AsyncValue<vondi::UserPtr>&) {},
                                           {.fireImmediately = true});
    }

    void TearDown() override {
        window.reset();
        pumpUntilIdle();
        router.reset();
        sessionWatch = {};
        scope.reset();
        if (container) container->dispose();
        quillory::setBackendEnvironmentRuntimeSwitcher(nullptr);
        vondi::setAppVersionSource(nullptr);
        vondi::Preferences::setInstance(nullptr);
        vondi::Config::resetForTesting();
    }

    static engine::Route page(const std::string& path, const std::string& name) {
        return engine::Route{.path = path, .builder = [name](const engine::PageContext&) -> Gtk::Widget* {
                                 auto* label = Gtk::manage(new Gtk::Label(name));
                                 label->set_name(name);
                                 label->show();
                                 return label;
                             }};
    }

    void show(const std::string& location, int width = 1280, int height = 800) {
        engine::RouterConfig config;
        config.initialLocation = location;
        config.routes = {
            engine::Route{.path = "/login",
                          .builder = [](const engine::PageContext& c) {
                              return quillory::makeLoginScreen(c.ref, c.state.query("from"));
                          }},
            engine::Route{.path = "/signup",
                          .builder = [](const engine::PageContext& c) { return quillory::makeSignupScreen(c.ref); }},
            engine::Route{.path = "/dashboard",
                          .builder = page("/dashboard", "dashboard-page").builder,
                          .redirect = [this](const engine::RouteState&) -> std::optional<std::string> {
                              if (!bounceDashboardOnce) return std::nullopt;
                              bounceDashboardOnce = false;
                              return std::string("/login");
                          }},
            page("/assessments/:id", "assessment-page"),
        };
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        toasts->setMaxVisible(3);
        toasts->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->add(*toasts);
        window->show_all();
        pumpUntilIdle();
    }

    // Lets idle turns and resumed coroutines run: everything here is scripted
    // in-process on the virtual clock, so nothing arrives later in real time.
    void settle() { pumpUntilIdle(); }

    Gtk::Widget* find(const std::string& name) { return window ? findByName(*window, name) : nullptr; }
    bool shows(const std::string& text) { return window && testing_support::findLabelByText(*window, text); }
    std::string labelText(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label && label->is_visible() ? std::string(label->get_text()) : std::string("<hidden>");
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*toasts, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
    void type(const std::string& name, const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(find(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->set_text(text);
    }
    void click(const std::string& name) {
        ASSERT_NE(find(name), nullptr) << name;
        testing_support::click(*window, name);
        settle();
    }
    std::size_t logCount(const std::string& line) {
        const auto lines = logs->lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

// ---- The account phase --------------------------------------------------------

TEST_F(AuthScreensTest, AccountPhaseFollowsTheSessionState) {
    service->user = vondi::AuthUser{"sub-1", "ann@site.com"};
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("login-account-phase") != nullptr; }));
    settle();
    const auto network = std::make_exception_ptr(vondi::NetworkError("no route to host", "NETWORK_ERROR"));
    const auto validation = std::make_exception_ptr(vondi::ValidationError("Company record is incomplete"));
    const auto other = std::make_exception_ptr(std::runtime_error("store locked"));
    const struct {
        const char* what;
        std::function<void()> apply;
        std::string progress;  // the progress view's text, or empty
        std::string icon;      // the error view's icon, or empty
        std::string message;
    } cases[] = {
        {"no user yet", [&] { session->report(nullptr); }, "Loading your account...", "", ""},
        {"first load", [&] { session->reload(); }, "Loading your account...", "", ""},
        {"network failure", [&] { session->fail(network); }, "", "cloud_off",
         "Unable to connect to the Quillory server. Check your connection and try again."},
        {"reload after the failure", [&] { session->reload(); }, "Loading your account...", "", ""},
        {"validation failure", [&] { session->fail(validation); }, "", "error_outline", "Company record is incomplete"},
        {"any other failure", [&] { session->fail(other); }, "", "error_outline",
         "Something went wrong while loading your account."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        settle();
        if (!c.progress.empty()) {
            EXPECT_EQ(labelText("auth-progress-message"), c.progress);
            EXPECT_EQ(find("auth-load-error"), nullptr);
        } else {
            auto* icon = find("auth-load-error-icon");
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->get_tooltip_text(), c.icon);
            EXPECT_EQ(labelText("auth-load-error-title"), "Couldn't load your account");
            EXPECT_EQ(labelText("auth-load-error-message"), c.message);
        }
        EXPECT_EQ(router->location(), "/login");
    }
}

TEST_F(AuthScreensTest, ASessionErrorIsLoggedOncePerError) {
    service->user = vondi::AuthUser{"sub-1", "ann@site.com"};
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("login-account-phase") != nullptr; }));
    const auto first = std::make_exception_ptr(std::runtime_error("store locked"));
    session->fail(first);
    settle();
    session->fail(first);
    settle();
    EXPECT_EQ(logCount("warn: Auth state has error: store locked"), 1u) << logs->all();
    session->fail(std::make_exception_ptr(std::runtime_error("token revoked")));
    settle();
    EXPECT_EQ(logCount("warn: Auth state has error: token revoked"), 1u) << logs->all();
    EXPECT_EQ(logCount("warn: Auth state has error: store locked"), 1u);
}

TEST_F(AuthScreensTest, ALoadedUserGoesToTheDestinationWithOnlyItsPathLogged) {
    const struct {
        std::string location;
        std::string destination;
        std::string logged;
    } cases[] = {
        {"/login", "/dashboard", "/dashboard"},
        {"/login?from=%2Fassessments%2Fa1%3Fchat%3D1", "/assessments/a1?chat=1", "/assessments/a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        service->user = vondi::AuthUser{"sub-1", "ann@site.com"};
        session->report(nullptr);
        show(c.location);
        ASSERT_TRUE(pumpUntil([&] { return find("login-account-phase") != nullptr; }));
        session->report(userNamed("u1"));
        ASSERT_TRUE(pumpUntil([&] { return router->location() == c.destination; })) << router->location();
        EXPECT_EQ(logCount("info: Auth fully ready - navigating directly to " + c.logged + " (CDN fix)"), 1u)
            << logs->all();
        // Left "/login": the fallback timer ends with the page and navigates nowhere.
        clock->advance(std::chrono::seconds(3));
        settle();
        EXPECT_EQ(router->location(), c.destination);
        EXPECT_EQ(logs->all().find("Fallback timer triggered"), std::string::npos);
        window.reset();
        pumpUntilIdle();
    }
}

TEST_F(AuthScreensTest, AReloadOfTheLoadedUserHoldsTheNavigationUntilItEnds) {
    service->user = vondi::AuthUser{"sub-1", "ann@site.com"};
    session->report(userNamed("u1"));
    session->reload();
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("login-account-phase") != nullptr; }));
    settle();
    EXPECT_EQ(labelText("auth-progress-message"), "Loading your account...");
    EXPECT_EQ(router->location(), "/login");
    session->report(userNamed("u1"));
    ASSERT_TRUE(pumpUntil([&] { return router->location() == "/dashboard"; }));
}

TEST_F(AuthScreensTest, TheFallbackTimerNavigatesOnlyWhileStillOnLogin) {
    service->user = vondi::AuthUser{"sub-1", "ann@site.com"};
    bounceDashboardOnce = true;
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("login-account-phase") != nullptr; }));
    session->report(userNamed("u1"));
    ASSERT_TRUE(pumpUntil([&] { return logs->all().find("(CDN fix)") != std::string::npos; }));
    settle();
    // The direct navigation was sent back: still here, and a rebuild starts no second one.
    EXPECT_EQ(router->location(), "/login");
    session->report(userNamed("u1"));
    settle();
    EXPECT_EQ(logCount("info: Auth fully ready - navigating directly to /dashboard (CDN fix)"), 1u);
    EXPECT_EQ(labelText("auth-progress-message"), "Welcome! Signing you in...");
    clock->advance(std::chrono::milliseconds(1900));
    settle();
    EXPECT_EQ(router->location(), "/login");
    clock->advance(std::chrono::milliseconds(100));
    settle();
    EXPECT_EQ(logCount("info: Fallback timer triggered - forcing navigation to /dashboard (CDN safety net)"), 1u)
        << logs->all();
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(AuthScreensTest, RetryAndSignOutAreSingleFlightAndAFailureIsLogged) {
    show("/dashboard");
    auto* holder = Gtk::manage(new Gtk::Box());
    std::optional<engine::Completer<void>> pending;
    int retries = 0;
    int signOuts = 0;
    auto* view = Gtk::manage(new quillory::AuthLoadErrorView(
        scope->ref(), std::make_exception_ptr(vondi::NetworkError("offline", "NETWORK_ERROR")),
        [&]() -> engine::Future<void> {
            ++retries;
            pending.emplace();
            return pending->future();
        },
        [&]() -> engine::Future<void> {
            ++signOuts;
            throw std::runtime_error("sign-out refused");
        }));
    holder->pack_start(*view);
    toasts->setContent(*holder);
    window->show_all();
    settle();
    auto* retry = static_cast<Gtk::Button*>(find("auth-load-error-retry"));
    auto* signOut = static_cast<Gtk::Button*>(find("auth-load-error-signout"));
    click("auth-load-error-retry");
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(retry->is_sensitive());
    EXPECT_FALSE(signOut->is_sensitive());
    EXPECT_THROW(testing_support::click(*retry), std::logic_error);
    pending->complete();
    settle();
    EXPECT_TRUE(retry->is_sensitive());
    EXPECT_TRUE(signOut->is_sensitive());

    click("auth-load-error-signout");
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(logCount("warn: Auth recovery action failed: sign-out refused"), 1u) << logs->all();
    EXPECT_TRUE(retry->is_sensitive());
    EXPECT_TRUE(signOut->is_sensitive());
}

// A session restore as the login screen's retry runs it: the loading state it sets at
// once replaces the error view, and the restore ends later.
engine::Future<void> restoreReplacing(Gtk::Widget* view, engine::Future<void> restored, bool* ended) {
    delete view;
    co_await restored;
    *ended = true;
}

TEST_F(AuthScreensTest, ARetryRunsToItsEndAfterTheStateItChangesReplacedTheView) {
    show("/dashboard");
    auto* holder = Gtk::manage(new Gtk::Box());
    engine::Completer<void> restored;
    bool ended = false;
    Gtk::Widget* shown = nullptr;
    auto* view = Gtk::manage(new quillory::AuthLoadErrorView(
        scope->ref(), std::make_exception_ptr(vondi::NetworkError("offline", "NETWORK_ERROR")),
        [&] { return restoreReplacing(shown, restored.future(), &ended); },
        []() -> engine::Future<void> { return engine::makeReadyFuture(); }));
    shown = view;
    holder->pack_start(*view);
    toasts->setContent(*holder);
    window->show_all();
    settle();
    click("auth-load-error-retry");
    EXPECT_EQ(find("auth-load-error"), nullptr);
    restored.complete();
    settle();
    EXPECT_TRUE(ended);
}

// ---- The environment selector ------------------------------------------------------

TEST_F(AuthScreensTest, TenTapsRevealTheSelectorAndEachChoiceSwitches) {
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("login-version") && find("signin-email"); }));
    EXPECT_NE(find("login-signup-link"), nullptr);
    EXPECT_NE(find("social-google"), nullptr);
    settle();
    auto tap = [&](int times) {
        for (int i = 0; i < times; ++i) {
            auto* version = find("login-version");
            ASSERT_TRUE(version && version->get_realized()) << i;
            testing_support::tap(*version);
            pumpUntilIdle();
        }
        settle();
    };
    tap(9);
    EXPECT_FALSE(shows("Backend environment"));
    tap(1);
    ASSERT_TRUE(pumpUntil([&] { return shows("Backend environment"); }));

    const struct {
        const char* id;
        std::optional<std::string> failure;
        std::string toast;
        bool signUpLink;
    } cases[] = {
        {"test", std::nullopt, "Backend environment set to Test. Cognito and API endpoints switched.", false},
        {"default", std::nullopt, "Backend environment set to Default. Cognito and API endpoints switched.", true},
        {"test", std::string("cloud unreachable"), "Failed to switch backend environment: cloud unreachable", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.failure ? " failing" : ""));
        switchFailure = c.failure;
        const int before = switches;
        auto* screen = find("login-screen");
        ASSERT_TRUE(pumpUntil([&] { return find("login-backend-selector") != nullptr; }));
        auto* selector = dynamic_cast<Gtk::ComboBoxText*>(find("login-backend-selector"));
        selector->set_active_id(c.id);
        ASSERT_TRUE(pumpUntil([&] { return switches == before + 1; }));
        ASSERT_TRUE(pumpUntil([&] {
            const auto texts = toastTexts();
            return std::find(texts.begin(), texts.end(), c.toast) != texts.end();
        })) << ::testing::PrintToString(toastTexts());
        ASSERT_TRUE(pumpUntil([&] {
            auto* shared = dynamic_cast<vondi::SharedLoginScreen*>(find("shared-login-screen"));
            return shared && !shared->switching() && find("signin-email") != nullptr;
        }));
        settle();
        EXPECT_EQ(find("login-screen"), screen);  // the same page, old tree alive on failure
        EXPECT_EQ(find("login-signup-link") != nullptr, c.signUpLink);
        EXPECT_EQ(find("social-google") != nullptr, c.signUpLink);
    }
    EXPECT_EQ(logCount("error: User-visible error: Failed to switch backend environment: cloud unreachable"), 1u);
}

// ---- The sign-up form -----------------------------------------------------------------

class SignUpFormTest : public AuthScreensTest {
protected:
    quillory::CustomSignUpForm* form = nullptr;
    std::vector<std::string> completed;
    int signInRequests = 0;

    void showForm(int width = 1280) {
        show("/dashboard", width, 1000);
        form = Gtk::manage(new quillory::CustomSignUpForm(
            scope->ref(), service, [this](const std::string& email) { completed.push_back(email); },
            [this] { ++signInRequests; }));
            toasts->setContent(*form);
        window->show_all();
        settle();
    }
    void chooseCountry(const char* code) {
        static_cast<Gtk::ComboBoxText*>(find("signup-country"))->set_active_id(code);
        pumpUntilIdle();
    }
    void fillValid() {
        type("signup-email", "ann@site.com");
        chooseCountry("AU");
        type("signup-postcode", "2000");
        type("signup-password", "s3cret-pass");
        type("signup-confirm-password", "s3cret-pass");
    }
    std::string message(const std::string& name) { return labelText(name + "-message"); }
};

TEST_F(SignUpFormTest, FieldChecksOnSubmit) {
    showForm();
    const struct {
        const char* field;
        std::string value;
        const char* messageOf;
        std::string expected;
    } cases[] = {
        {"signup-email", "", "signup-email", "Email is required"},
        {"signup-email", "   ", "signup-email", "Enter a valid email"},
        {"signup-email", "ann@site", "signup-email", "Enter a valid email"},
        {"signup-email", "ann site@site.com", "signup-email", "Enter a valid email"},
        {"signup-email", "ann@site.c", "signup-email", "Enter a valid email"},
        {"phone-number-digits", "4123456", "phone-number", "Enter a valid phone number"},
        {"signup-postcode", "", "signup-postcode", "Postcode is required"},
        {"signup-password", "", "signup-password", "Password is required"},
        {"signup-password", "short7!", "signup-password", "Password must be at least 8 characters"},
        {"signup-confirm-password", "", "signup-confirm-password", "Please confirm your password"},
        {"signup-confirm-password", "s3cret-pasS", "signup-confirm-password", "Passwords do not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.value + "'");
        fillValid();
        type("phone-number-digits", "");
        type(c.field, c.value);
        click("signup-submit");
        const std::string shown = std::string(c.messageOf) == "phone-number" ? labelText("phone-number-error")
                                                                              : message(c.messageOf);
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(service->calls.empty()) << service->calls.front();
    }
    // Valid now: every message goes.
    fillValid();
    type("phone-number-digits", "");
    service->onSignUp = [] { return ScriptedIdentityService::ready(SignUpResult{true, SignUpStep::done, ""}); };
    click("signup-submit");
    for (const char* name : {"signup-email", "signup-postcode", "signup-password", "signup-confirm-password"}) {
        EXPECT_EQ(message(name), "<hidden>") << name;
    }
    EXPECT_EQ(service->calls.size(), 1u);
}

TEST_F(SignUpFormTest, WithoutACountryNothingIsSentAndTheErrorBoxSaysSo) {
    showForm();
    fillValid();
    chooseCountry("");
    click("signup-submit");
    EXPECT_EQ(labelText("signup-country-message"), "Country is required");
    EXPECT_EQ(labelText("signup-error"), "Please select a country");
    EXPECT_TRUE(service->calls.empty());
    // Chosen now: the box no longer speaks of the country while another field fails.
    chooseCountry("AU");
    type("signup-password", "");
    click("signup-submit");
    EXPECT_EQ(labelText("signup-error"), "<hidden>");
    EXPECT_EQ(labelText("signup-country-message"), "<hidden>");
    EXPECT_EQ(message("signup-password"), "Password is required");
    EXPECT_TRUE(service->calls.empty());
}

TEST_F(SignUpFormTest, AFullFormSendsTheNormalisedNameAndTheFilledAttributes) {
    showForm();
    type("signup-first-name", "  Ann ");
    type("signup-last-name", "Lee");
    type("signup-email", "  Ann+Q@Site.ONLINE ");
    // A calling code picked in the phone field gives way to the chosen country's.
    static_cast<Gtk::ComboBoxText*>(find("phone-number-code"))->set_active_id("nz");
    pumpUntilIdle();
    EXPECT_EQ(form->selectedCallingCode(), vondi::CountryCallingCode(vondi::CountryCallingCode::nz));
    type("phone-number-digits", "412345678");
    chooseCountry("AU");
    type("signup-address", " 1 George St ");
    type("signup-postcode", " 2000 ");
    type("signup-password", " pass word ");
    type("signup-confirm-password", " pass word ");
    click("signup-submit");
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_EQ(service->calls[0],
              "signUp ann+q@site.online password= pass word  email=ann+q@site.online given_name=Ann family_name=Lee "
              "phone_number=+61412345678 address=1 George St custom:country=AU custom:postCode=2000");
    EXPECT_EQ(completed, std::vector<std::string>{"ann+q@site.online"});

    // Empty optional fields send nothing; a tax number goes with its custom key.
    service->calls.clear();
    for (const char* name : {"signup-first-name", "signup-last-name", "phone-number-digits", "signup-address"}) {
        type(name, "");
    }
    type("signup-tax-number", " 51 824 753 556 ");
    click("signup-submit");
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_EQ(service->calls[0],
              "signUp ann+q@site.online password= pass word  email=ann+q@site.online custom:country=AU "
              "custom:postCode=2000 custom:taxNumber=51 824 753 556");

    // Names count once trimmed; the address and tax number once anything is typed in.
    service->calls.clear();
    for (const char* name : {"signup-first-name", "signup-last-name", "signup-address", "signup-tax-number"}) {
        type(name, "  ");
    }
    click("signup-submit");
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_EQ(service->calls[0],
              "signUp ann+q@site.online password= pass word  email=ann+q@site.online address= custom:country=AU "
              "custom:postCode=2000 custom:taxNumber=");
}

TEST_F(SignUpFormTest, ARefusalKeepsEveryFieldAndShowsTheServicesText) {
    showForm();
    fillValid();
    type("signup-first-name", "Ann");
    service->onSignUp = []() -> engine::Future<SignUpResult> {
        throw vondi::IdentityException("UsernameExistsException", "An account with the given email already exists.");
    };
    click("signup-submit");
    EXPECT_EQ(labelText("signup-error"),
              "An account with the given email already exists.");
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("signup-email"))->get_text(), "ann@site.com");
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("signup-first-name"))->get_text(), "Ann");
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("signup-password"))->get_text(), "s3cret-pass");
    EXPECT_EQ(form->selectedCountry(), vondi::Country(vondi::Country::au));
    EXPECT_TRUE(find("signup-submit")->is_sensitive());
    EXPECT_TRUE(completed.empty());
}

// Identity failures as the forms show them: transport and protocol texts in
// plain words, the service's refusals in its own words without its name for
// them; the whole text kept in the log.
struct IdentityFailureCase {
    std::string type;
    std::string message;
    std::string shown;
};
const std::vector<IdentityFailureCase>& identityFailureCases() {
    static const std::vector<IdentityFailureCase> cases{
        {"NetworkError", "Connection terminated unexpectedly", vondi::kNoConnectionText},
        {"InternalErrorException", "The identity service answered with status 502", vondi::kServiceUnavailableText},
        {"SrpError", "A value of the challenge is not hex", vondi::kSomethingWentWrongText},
        {"InvalidResponseException", "The identity service sent a reply that is not JSON",
         vondi::kSomethingWentWrongText},
        {"CodeMismatchException", "Invalid verification code provided, please try again.",
         "Invalid verification code provided, please try again."},
    };
    return cases;
}

TEST_F(SignUpFormTest, TransportAndProtocolFailuresReadAsPlainWords) {
    for (const auto& c : identityFailureCases()) {
        SCOPED_TRACE(c.type);
        showForm();
        fillValid();
        service->onSignUp = [c]() -> engine::Future<SignUpResult> { throw vondi::IdentityException(c.type, c.message); };
        click("signup-submit");
        EXPECT_EQ(labelText("signup-error"), c.shown);
        const std::string detail = "warn: CustomSignUpForm: sign-up failed: " + c.type + ": " + c.message;
        EXPECT_EQ(logCount(detail), 1u) << logs->all();
    }
}

TEST_F(SignUpFormTest, AnUnfinishedSignUpHandsOverToTheVerificationForm) {
    showForm();
    fillValid();
    type("signup-email", "Ann@Site.com ");
    service->onSignUp = [] { return ScriptedIdentityService::ready(SignUpResult{false, SignUpStep::confirmSignUp, ""}); };
    click("signup-submit");
    ASSERT_TRUE(form->verificationPending());
    EXPECT_EQ(labelText("verify-subtitle"), "Enter the verification code sent to ann@site.com");

    // A short code is sent; the service's refusal shows in the error box.
    service->onConfirm = []() -> engine::Future<SignUpResult> {
        throw vondi::IdentityException("CodeMismatchException", "Invalid verification code provided.");
    };
    type("verify-code", " 12345 ");
    click("verify-submit");
    EXPECT_EQ(service->calls.back(), "confirmSignUp ann@site.com 12345");
    EXPECT_EQ(labelText("verify-error"), "Invalid verification code provided.");

    type("verify-code", "");
    click("verify-submit");
    EXPECT_EQ(labelText("verify-error"), "Verification code is required");

    service->onConfirm = [] { return ScriptedIdentityService::ready(SignUpResult{false, SignUpStep::confirmSignUp, ""}); };
    type("verify-code", "123456");
    click("verify-submit");
    EXPECT_EQ(labelText("verify-error"), "Verification failed. Please try again.");

    click("verify-resend");
    EXPECT_EQ(service->calls.back(), "resendSignUpCode ann@site.com");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Verification code resent successfully"});
    EXPECT_TRUE(find("toast")->get_style_context()->has_class("quillory-toast-info"));

    // The resend circle turns only while it takes the link's place (an endless animation out of
    // sight restyles the window on every frame).
    auto* circle = dynamic_cast<Gtk::Spinner*>(find("verify-resend-progress"));
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->property_active().get_value());
    auto held = std::make_shared<engine::Completer<CodeDelivery>>();
    service->onResend = [held] { return held->future(); };
    click("verify-resend");
    EXPECT_TRUE(circle->get_mapped());
    EXPECT_TRUE(circle->property_active().get_value());
    held->complete(CodeDelivery{});
    settle();
    EXPECT_FALSE(circle->get_mapped());
    EXPECT_FALSE(circle->property_active().get_value());

    click("verify-signin");
    EXPECT_EQ(signInRequests, 1);

    service->onConfirm = [] { return ScriptedIdentityService::ready(SignUpResult{true, SignUpStep::done, ""}); };
    click("verify-submit");
    EXPECT_EQ(completed, std::vector<std::string>{"ann@site.com"});
}

TEST_F(SignUpFormTest, ThePrivacyLinkOpensTheConfiguredPageOrSaysItCannot) {
    showForm();
    click("signup-privacy");
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://quillory.example/privacy"});
    EXPECT_TRUE(toastTexts().empty());
    launcher->opens = false;
    click("signup-privacy");
    EXPECT_EQ(logCount("warn: CustomSignUpForm: no app could open https://quillory.example/privacy"), 1u);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Could not open the privacy policy"});
}

TEST(AuthEmail, PatternAcceptsPlusAndLongTopLevelLabels) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"ann+q@site.online", true}, {"a.b-c_d@mail.example.co", true}, {" ann@site.com ", true},
        {"ann@site.c", false},       {"ann@site", false},               {"@site.com", false},
        {"ann@@site.com", false},    {"ann@site..com", false},          {"ann site@site.com", false},
        {"", false},                 {"j\xC3\xB6rg@site.com", false},      {"ann@site.c\xC3\xB6m", false},
        {"ANN_1@SITE.COM", true},
    };
    for (const auto& c : cases) EXPECT_EQ(quillory::isValidAuthEmail(c.text), c.valid) << c.text;
}

// ---- The confirm-sign-up step ------------------------------------------------------------

class ConfirmFormTest : public AuthScreensTest {
protected:
    int confirmed = 0;
    int backs = 0;

    void showForm(const std::string& username) {
        show("/dashboard", 1280, 900);
        auto* form = Gtk::manage(new quillory::CustomConfirmSignUpForm(
            scope->ref(), service, username, [this] { ++confirmed; }, [this] { ++backs; }));
            toasts->setContent(*form);
        window->show_all();
        settle();
    }
};

TEST_F(ConfirmFormTest, ChecksUnderTheFields) {
    const struct {
        std::string username;
        std::string code;
        std::string emailMessage;
        std::string codeMessage;
    } cases[] = {
        {"ann@site.com", "12345", "<hidden>", "Code must be 6 digits"},
        {"ann@site.com", "1234567", "<hidden>", "Code must be 6 digits"},
        {"ann@site.com", "", "<hidden>", "Verification code is required"},
        {"ann_7f3a", "123456", "Enter a valid email address", "<hidden>"},
        {"", "123456", "Email is required", "<hidden>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.username + " / " + c.code);
        showForm(c.username);
        type("confirm-code", c.code);
        click("confirm-submit");
        EXPECT_EQ(labelText("confirm-email-message"), c.emailMessage);
        EXPECT_EQ(labelText("confirm-code-message"), c.codeMessage);
        EXPECT_TRUE(service->calls.empty());
        EXPECT_FALSE(static_cast<Gtk::Entry*>(find("confirm-email"))->get_editable());
    }
}

TEST_F(ConfirmFormTest, ConfirmAndResendRunOnTheirOwnAndReportTheirOutcome) {
    showForm("Ann@Site.com");
    type("confirm-code", "654321");
    std::optional<engine::Completer<SignUpResult>> confirming;
    service->onConfirm = [&] {
        confirming.emplace();
        return confirming->future();
    };
    click("confirm-submit");
    EXPECT_EQ(service->calls.back(), "confirmSignUp ann@site.com 654321");
    EXPECT_FALSE(find("confirm-submit")->is_sensitive());
    EXPECT_TRUE(find("confirm-resend")->is_sensitive());
    click("confirm-resend");
    EXPECT_EQ(service->calls.back(), "resendSignUpCode ann@site.com");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Verification code resent successfully"});
    EXPECT_TRUE(find("toast")->get_style_context()->has_class("quillory-toast-success"));
    confirming->complete(SignUpResult{false, SignUpStep::confirmSignUp, ""});
    settle();
    EXPECT_EQ(labelText("confirm-error"), "Sign up confirmation failed. Please try again.");
    EXPECT_TRUE(find("confirm-submit")->is_sensitive());
    EXPECT_EQ(confirmed, 0);

    service->onResend = []() -> engine::Future<CodeDelivery> {
        throw vondi::IdentityException("LimitExceededException", "Attempt limit exceeded, please try after some time.");
    };
    click("confirm-resend");
    EXPECT_EQ(labelText("confirm-error"), "Attempt limit exceeded, please try after some time.");

    service->onConfirm = [] { return ScriptedIdentityService::ready(SignUpResult{true, SignUpStep::done, ""}); };
    click("confirm-submit");
    EXPECT_EQ(confirmed, 1);
    click("confirm-back");
    EXPECT_EQ(backs, 1);
}

TEST_F(ConfirmFormTest, TransportAndProtocolFailuresReadAsPlainWords) {
    for (const auto& c : identityFailureCases()) {
        SCOPED_TRACE(c.type);
        showForm("ann@site.com");
        type("confirm-code", "654321");
        service->onConfirm = [c]() -> engine::Future<SignUpResult> { throw vondi::IdentityException(c.type, c.message); };
        service->onResend = [c]() -> engine::Future<CodeDelivery> { throw vondi::IdentityException(c.type, c.message); };
        click("confirm-submit");
        EXPECT_EQ(labelText("confirm-error"), c.shown);
        click("confirm-resend");
        EXPECT_EQ(labelText("confirm-error"), c.shown);
        for (const char* operation : {"confirmation", "resending the code"}) {
            const std::string detail = std::string("warn: CustomConfirmSignUpForm: ") + operation + " failed: " + c.type +
                                       ": " + c.message;
            EXPECT_EQ(logCount(detail), 1u) << logs->all();
        }
    }
}

TEST_F(ConfirmFormTest, ResendWithoutAnEmailAsksForOne) {
    showForm("");
    click("confirm-resend");
    EXPECT_EQ(labelText("confirm-error"), "Please enter your email address first");
    EXPECT_TRUE(service->calls.empty());
}

TEST_F(AuthScreensTest, AConfirmationInTheLoginFlowStartsAnEmptySignInStep) {
    show("/login");
    ASSERT_TRUE(pumpUntil([&] { return find("signin-email") != nullptr; }));
    auto* authenticator = dynamic_cast<vondi::SharedLoginScreen*>(find("shared-login-screen"))->authenticator();
    authenticator->state()->setUsername("ann@site.com");
    authenticator->state()->changeStep(vondi::AuthenticatorStep::confirmSignUp, false);
    ASSERT_TRUE(pumpUntil([&] { return find("confirm-signup-form") != nullptr; }));
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("confirm-email"))->get_text(), "ann@site.com");
    type("confirm-code", "123456");
    click("confirm-submit");
    ASSERT_TRUE(pumpUntil([&] { return find("signin-email") != nullptr; }));
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("signin-email"))->get_text(), "");
    EXPECT_EQ(authenticator->state()->username(), "");
    EXPECT_EQ(service->calls.back(), "confirmSignUp ann@site.com 123456");
}

// ---- The stand-alone sign-up page --------------------------------------------------------------

TEST_F(AuthScreensTest, TheSignUpPageOpensLoginTwoSecondsAfterACompletedSignUp) {
    for (bool leaveEarly : {false, true}) {
        SCOPED_TRACE(leaveEarly ? "left before" : "stayed");
        show("/signup");
        type("signup-email", "ann@site.com");
        static_cast<Gtk::ComboBoxText*>(find("signup-country"))->set_active_id("NZ");
        type("signup-postcode", "6011");
        type("signup-password", "s3cret-pass");
        type("signup-confirm-password", "s3cret-pass");
        click("signup-submit");
        EXPECT_EQ(toastTexts(), std::vector<std::string>{
                                    "Account created successfully! Please check your email to verify your account."});
        clock->advance(std::chrono::milliseconds(1900));
        settle();
        EXPECT_EQ(router->location(), "/signup");
        if (leaveEarly) {
            router->go("/dashboard");
            settle();
        }
        clock->advance(std::chrono::milliseconds(200));
        settle();
        EXPECT_EQ(router->location(), leaveEarly ? "/dashboard" : "/login");
        window.reset();
        pumpUntilIdle();
    }
}

}  // namespace

// The shared login screen: version taps and the backend selector, taglines,
// the two layouts, the steps' frames, the environment switch, the default
// signed-in view and the privacy link.
#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/auth/app_version.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/authenticator_state.h"
#include "vondi_common/widgets/auth/backend_environment_switch.h"
#include "vondi_common/widgets/auth/shared_login_screen.h"
#include "vondi_common/widgets/auth/tests/auth_test_support.h"

#include <fmt/format.h>
#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;
using auth_testing::LogCapture;
using auth_testing::ScriptedAuthService;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

// The platform's answer to the privacy link.
class ScriptedLauncher : public url_launcher::UrlLauncherPlatform {
public:
    enum class Outcome { opened, noHandler, refused };
    Outcome outcome = Outcome::opened;
    std::vector<std::string> launched;

    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        if (outcome == Outcome::refused) throw engine::PlatformException("refused_url", "refused", {});
        co_return outcome == Outcome::opened;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return true; }
};

// A session that reports its user when told to.
class ScriptedAuthController : public AuthController {
public:
    engine::Future<UserPtr> build() override { co_return UserPtr(); }
    void report(UserPtr user) { setData(std::move(user)); }
    void fail() { setError(std::make_exception_ptr(std::runtime_error("session store locked"))); }
};

class LoginScreenTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::unique_ptr<LogCapture> logs = std::make_unique<LogCapture>();
    std::shared_ptr<ScriptedAuthService> service = std::make_shared<ScriptedAuthService>();
    std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
    std::shared_ptr<ScriptedAuthController> session = std::make_shared<ScriptedAuthController>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<std::optional<ConfigEnvironment>> switchedTo;
    std::function<engine::Future<void>(std::optional<ConfigEnvironment>)> onEnvironmentChanged =
        [this](std::optional<ConfigEnvironment> environment) -> engine::Future<void> {
        switchedTo.push_back(environment);
        co_return;
    };
    int authenticatedCalls = 0;
    std::vector<int> logoSizes;

    std::unique_ptr<Gtk::Window> window;
    SharedLoginScreen* screen = nullptr;

    void SetUp() override {
        Config::resetForTesting();
        Preferences::setInstance(Preferences::inMemory());
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        setAppVersionSource([]() -> engine::Future<std::string> { co_return "2.4.1"; });
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {loginAuthServiceOverrideProvider.overrideWithValue(service),
                          authControllerProvider.overrideWith([this] { return session; })}});
        scope = std::make_unique<engine::ListenerScope>(*container);
    }

    void TearDown() override {
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container->dispose();
        setAppVersionSource(nullptr);
        Preferences::setInstance(nullptr);
        Config::resetForTesting();
    }

    SharedLoginScreenOptions options() {
        SharedLoginScreenOptions o;
        o.taglines = {"First line", "Second line", "Third line"};
        o.logoBuilder = [this](Gtk::Widget&, int size) -> Gtk::Widget* {
            logoSizes.push_back(size);
            return Gtk::manage(new Gtk::Label("logo"));
        };
        o.onAuthenticated = [this](Gtk::Widget&) { ++authenticatedCalls; };
        o.privacyPolicyUrl = "https://example.test/privacy";
        o.signInTitle = "Welcome back";
        o.signInSubtitle = "Sign in to continue.";
        o.signUpTitle = "Create your account";
        o.signUpSubtitle = "It takes a minute.";
        o.onEnvironmentChanged = [this](std::optional<ConfigEnvironment> e) { return onEnvironmentChanged(e); };
        return o;
    }

    void show(SharedLoginScreenOptions o, int width = 1200) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 860);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        screen = Gtk::manage(new SharedLoginScreen(scope->ref(), std::move(o)));
        toasts->setContent(*screen);
        window->add(*toasts);
        window->show_all();
        ASSERT_TRUE(pumpUntil([&] { return screen->authenticator() &&
                                           screen->authenticator()->state()->currentStep() != AuthenticatorStep::loading; }));
        pumpUntilIdle();
    }

    std::shared_ptr<AuthenticatorState> state() { return screen->authenticator()->state(); }

    void goTo(AuthenticatorStep step) {
        state()->changeStep(step);
        pumpUntilIdle();
    }

    Gtk::Widget* find(const char* name) { return findByName(*window, name); }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    void tapVersion(int times) {
        for (int i = 0; i < times; ++i) testing_support::tap(*find("login-version"));
        pumpUntilIdle();
    }
    Gtk::ComboBoxText* selector() { return dynamic_cast<Gtk::ComboBoxText*>(find("login-backend-selector")); }

    void choose(const char* id) {
        ASSERT_NE(selector(), nullptr);
        selector()->set_active_id(id);
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            pumpUntilIdle();
            g_usleep(20000);
            pumpUntilIdle();
        }
    }
};

// Frames the window's clock runs while the loop turns for a while.
int framesWhileSettling(Gtk::Window& window, const std::function<void()>& settle) {
    GdkFrameClock* frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    if (!frameClock) return -1;
    int frames = 0;
    auto count = +[](GdkFrameClock*, gpointer frames) { ++*static_cast<int*>(frames); };
    std::vector<gulong> handlers;
    for (const char* phase : {"update", "layout", "paint"}) {
        handlers.push_back(g_signal_connect(frameClock, phase, G_CALLBACK(count), &frames));
    }
    settle();
    for (gulong handler : handlers) g_signal_handler_disconnect(frameClock, handler);
    return frames;
}

TEST_F(LoginScreenTest, TheSettledPageAsksForNoFramesAndTheSwitchCircleTurnsOnlyWhileShown) {
    testing_support::runUntilComplete(Config::setBackendSelectorVisible());
    // Animations on, as a user has them; the focused field's caret blinks on a timer of its own,
    // not what is looked for here.
    auto settings = Gtk::Settings::get_default();
    const bool animated = settings->property_gtk_enable_animations().get_value();
    const bool blinked = settings->property_gtk_cursor_blink().get_value();
    settings->property_gtk_enable_animations() = true;
    settings->property_gtk_cursor_blink() = false;
    std::shared_ptr<void> restore(nullptr, [settings, animated, blinked](void*) {
        settings->property_gtk_enable_animations() = animated;
        settings->property_gtk_cursor_blink() = blinked;
    });
    // Without taglines nothing on the page is timed to move (their fades run on a clock of their
    // own, late under load), so the clock stops; an endless animation out of sight would restyle
    // the window on every frame.
    auto still = options();
    still.taglines.clear();
    show(std::move(still));
    // Finite transitions (a field's focus, the form's fade) may still run late under load; an
    // endless one never lets a whole stretch go by without a frame.
    int frames = -1;
    for (int stretch = 0; stretch < 15 && frames != 0; ++stretch) {
        frames = framesWhileSettling(*window, [this] { settle(); });
    }
    EXPECT_EQ(frames, 0);
    auto* circle = dynamic_cast<Gtk::Spinner*>(find("login-switching-progress"));
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->property_active().get_value());

    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    auto held = std::make_shared<engine::Completer<void>>();
    onEnvironmentChanged = [this, held](std::optional<ConfigEnvironment> e) {
        switchedTo.push_back(e);
        return held->future();
    };
    choose("test");
    ASSERT_TRUE(pumpUntil([&] { return screen->switching(); }));
    pumpUntilIdle();
    EXPECT_TRUE(circle->get_mapped());
    EXPECT_TRUE(circle->property_active().get_value());
    held->complete();
    ASSERT_TRUE(pumpUntil([&] { return !screen->switching(); }));
    pumpUntilIdle();
    EXPECT_FALSE(circle->property_active().get_value());
}

TEST_F(LoginScreenTest, TheTenthVersionTapRevealsTheSelectorAndStoresTheFlag) {
    show(options());
    auto* version = find("login-version");
    ASSERT_NE(version, nullptr);
    EXPECT_NE(testing_support::findLabelByText(*version, "Version 2.4.1"), nullptr);

    tapVersion(9);
    EXPECT_EQ(selector(), nullptr);
    EXPECT_EQ(screen->versionTapCount(), 9);
    EXPECT_FALSE(Config::backendSelectorVisible());
    tapVersion(1);
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    EXPECT_TRUE(Config::backendSelectorVisible());
    EXPECT_EQ(screen->versionTapCount(), 0);
    EXPECT_EQ(selector()->get_active_text(), "Default");
    tapVersion(3);
    EXPECT_EQ(screen->versionTapCount(), 0);

    // The stored flag shows the selector on the next visit without taps.
    window.reset();
    pumpUntilIdle();
    Config::resetForTesting();
    EXPECT_FALSE(Config::backendSelectorVisible());
    show(options());
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    EXPECT_EQ(screen->versionTapCount(), 0);
}

TEST_F(LoginScreenTest, WithoutAVersionThereIsNoLabelToTap) {
    const struct {
        const char* name;
        AppVersionSource source;
        std::string warning;
    } cases[] = {
        {"failed", []() -> engine::Future<std::string> { throw std::runtime_error("no package information"); },
         "warn: SharedLoginScreen: failed to load app version: no package information"},
        {"empty", []() -> engine::Future<std::string> { co_return ""; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.reset();
        logs = std::make_unique<LogCapture>();
        setAppVersionSource(c.source);
        show(options());
        EXPECT_EQ(find("login-version"), nullptr);
        EXPECT_EQ(screen->appVersion(), "");
        EXPECT_EQ(c.warning.empty() ? logs->lines().empty() : logs->has(c.warning), true) << logs->all();
    }
}

TEST_F(LoginScreenTest, TaglinesRotateEveryFiveSeconds) {
    show(options());
    auto* stack = dynamic_cast<Gtk::Stack*>(find("login-taglines"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->get_visible_child_name(), "0");
    const std::vector<std::string> expected = {"1", "2", "0", "1"};
    for (const auto& name : expected) {
        clock->advance(SharedLoginScreen::kTaglinePeriod - std::chrono::milliseconds(1));
        pumpUntilIdle();
        EXPECT_NE(stack->get_visible_child_name(), name);
        clock->advance(std::chrono::milliseconds(1));
        pumpUntilIdle();
        EXPECT_EQ(stack->get_visible_child_name(), name);
    }

    auto one = options();
    one.taglines = {"Only line"};
    show(std::move(one));
    clock->advance(SharedLoginScreen::kTaglinePeriod * 2);
    pumpUntilIdle();
    EXPECT_EQ(screen->taglineIndex(), 0);
    EXPECT_NE(find("login-tagline-0"), nullptr);

    auto none = options();
    none.taglines = {};
    show(std::move(none));
    EXPECT_FALSE(screen->taglineTimerRunning());
    EXPECT_NE(find("login-brand-panel"), nullptr);
    EXPECT_EQ(find("login-tagline-0"), nullptr);
}

// The taglines' stack holds only the shown one yet takes the size a stack of
// every tagline's label would, so the shown one sits where it did and the
// panel does not move as they rotate; after a font change too.
TEST_F(LoginScreenTest, TheTaglinesTakeTheSizeOfTheTallestAndWidest) {
    const std::vector<std::vector<std::string>> sets = {
        // A long word sets the narrowest width, wider than most texts were laid out at.
        {"Short one.",
         "A much longer tagline that wraps over several lines at the panel's width, longer than any other "
         "here by far.",
         "Middling length tagline for the third place.",
         "Supercalifragilisticexpialidociously-long-words make the narrowest width."},
        // Sentences as the page has them: each wraps at about 28 characters, so the widths asked
        // lie between a text's widest line and the width it was laid out at.
        {"Behind this login screen lies the ability to measure buildings with your mind. Well, almost.",
         "Sign in to discover why tape measures are filing for unemployment.",
         "Short one.",
         "Middling length tagline for the third place, a little longer."},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.front());
        auto o = options();
        o.taglines = set;
        const auto texts = o.taglines;
        show(std::move(o), 1000);
        auto* stack = dynamic_cast<Gtk::Stack*>(find("login-taglines"));
        auto* panel = dynamic_cast<Gtk::Box*>(find("login-brand-panel"));
        auto* shown = dynamic_cast<Gtk::Label*>(find("login-tagline-0"));
        ASSERT_TRUE(stack && panel && shown);

        // The stack of labels the taglines were before, next to it under the same styles.
        const auto reference = [&] {
            auto* all = Gtk::manage(new Gtk::Stack());
            all->set_margin_start(stack->get_margin_start());
            all->set_margin_end(stack->get_margin_end());
            all->set_margin_top(stack->get_margin_top());
            all->set_margin_bottom(stack->get_margin_bottom());
            all->set_halign(stack->get_halign());
            all->set_valign(stack->get_valign());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                auto* label = Gtk::manage(new Gtk::Label());
                label->set_line_wrap(true);
                label->set_justify(Gtk::JUSTIFY_CENTER);
                label->set_max_width_chars(28);
                gtk_label_set_attributes(label->gobj(),
                                         gtk_label_get_attributes(GTK_LABEL(stack->get_visible_child()->gobj())));
                label->set_markup(Glib::Markup::escape_text(texts[i]));
                all->add(*label, std::to_string(i));
            }
            panel->pack_start(*all, false, false);
            all->show_all();
            return all;
        };
        const auto expectSameSizes = [&](Gtk::Stack& all) {
            int min = 0, nat = 0, refMin = 0, refNat = 0;
            stack->get_preferred_width(min, nat);
            all.get_preferred_width(refMin, refNat);
            EXPECT_EQ(min, refMin);
            EXPECT_EQ(nat, refNat);
            stack->get_preferred_height(min, nat);
            all.get_preferred_height(refMin, refNat);
            EXPECT_EQ(min, refMin);
            EXPECT_EQ(nat, refNat);
            // The shown tagline itself measures as its label would.
            Gtk::Widget* own = stack->get_visible_child();
            Gtk::Widget* same = all.get_child_by_name(stack->get_visible_child_name());
            ASSERT_TRUE(own && same);
            own->get_preferred_width(min, nat);
            same->get_preferred_width(refMin, refNat);
            EXPECT_EQ(min, refMin);
            EXPECT_EQ(nat, refNat);
            own->get_preferred_height(min, nat);
            same->get_preferred_height(refMin, refNat);
            EXPECT_EQ(min, refMin);
            EXPECT_EQ(nat, refNat);
            all.get_preferred_width(refMin, refNat);
            // Every width from the narrowest on, so the width each tagline was measured at for its
            // own size (about 28 characters) is among them.
            std::vector<int> widths{250};
            for (int width = refMin; width <= refNat + 80; ++width) widths.push_back(width);
            for (const int width : widths) {
                SCOPED_TRACE(width);
                stack->get_preferred_height_for_width(width, min, nat);
                all.get_preferred_height_for_width(width, refMin, refNat);
                EXPECT_EQ(min, refMin);
                EXPECT_EQ(nat, refNat);
            }
        };
        {
            SCOPED_TRACE("theme font");
            Gtk::Stack* all = reference();
            expectSameSizes(*all);
            delete all;
        }

        const auto laidOut = [&] { return stack->get_visible_child()->get_allocated_height() > 1; };
        ASSERT_TRUE(pumpUntil(laidOut));
        const Gtk::Allocation before = stack->get_allocation();
        for (int step = 1; step <= 4; ++step) {
            clock->advance(SharedLoginScreen::kTaglinePeriod);
            ASSERT_TRUE(pumpUntil(laidOut));
            SCOPED_TRACE(step);
            const Gtk::Allocation now = stack->get_allocation();
            EXPECT_EQ(now.get_y(), before.get_y());
            EXPECT_EQ(now.get_height(), before.get_height());
            EXPECT_EQ(now.get_x(), before.get_x());
            EXPECT_EQ(now.get_width(), before.get_width());
            EXPECT_EQ(stack->get_visible_child()->get_allocation().get_height(), before.get_height());
        }

        auto css = Gtk::CssProvider::create();
        css->load_from_data("#login-brand-panel label { font-family: Monospace; }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 5);
        ASSERT_TRUE(pumpUntil([&] {
            return stack->get_visible_child()->get_pango_context()->get_font_description().get_family() == "Monospace";
        }));
        {
            SCOPED_TRACE("another font");
            Gtk::Stack* all = reference();
            expectSameSizes(*all);
            delete all;
        }
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
    }
}

TEST_F(LoginScreenTest, NineHundredPixelsIsTheDesktopLayout) {
    const struct {
        int width;
        bool desktop;
        int logo;
    } cases[] = {{900, true, 56}, {899, false, 40}, {1400, true, 56}, {600, false, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        logoSizes.clear();
        show(options(), c.width);
        pumpUntilIdle();
        EXPECT_EQ(window->get_allocated_width(), c.width);
        EXPECT_EQ(screen->desktopLayout(), c.desktop);
        EXPECT_EQ(find("login-brand-panel") != nullptr, c.desktop);
        ASSERT_FALSE(logoSizes.empty());
        EXPECT_EQ(logoSizes.back(), c.logo);
    }
    // A narrowed window re-arranges the same form: what was typed stays.
    show(options(), 1000);
    testing_support::typeInto(*window, "signin-email", "ann@example.com");
    window->resize(899, 860);
    ASSERT_TRUE(pumpUntil([&] { return !screen->desktopLayout() && find("login-brand-panel") == nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("signin-email"))->get_text(), "ann@example.com");
}

// Against a local service the page names whom to sign in as; its lines break
// only between words, so the password reads whole ("Correct-horse-1", not
// "Correct-" over "horse-1"), at the widths the form takes.
TEST_F(LoginScreenTest, TheLocalServicesSignInHintBreaksOnlyBetweenWords) {
    const std::string hint = "Sign in as ann@example.test / Correct-horse-1 (or bo@example.test, same password)";
    Config::setDeploymentSettings(Config::deploymentSettings().withLocalService(
        Json::object({{"restUrl", "http://127.0.0.1:9"}, {"identityUrl", "http://127.0.0.1:9/"},
                      {"hostedDomain", "http://127.0.0.1:9"}, {"identityPoolUrl", "http://127.0.0.1:9/"},
                      {"storageUrl", "http://127.0.0.1:9"}, {"name", "Local demo service"}, {"signIn", hint}})));
    for (int width : {1280, 900, 600, 360}) {
        SCOPED_TRACE(width);
        show(options(), width);
        auto* notice = dynamic_cast<Gtk::Label*>(find("login-local-service"));
        ASSERT_NE(notice, nullptr);
        const std::string text = notice->get_text();
        EXPECT_EQ(text, "Local demo service: " + hint);
        PangoLayout* layout = notice->get_layout()->gobj();
        EXPECT_GT(pango_layout_get_line_count(layout), 1) << "the hint wraps at this width";
        for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
            const auto start = static_cast<std::size_t>(static_cast<PangoLayoutLine*>(line->data)->start_index);
            if (start > 0) EXPECT_EQ(text[start - 1], ' ') << "a line starts inside a word: " << text.substr(start);
        }
    }
}

TEST_F(LoginScreenTest, ANarrowWindowAlreadyOnScreenGetsOneColumnAndStaysNarrow) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(599, 860);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    window->add(*toasts);
    window->show_all();
    ASSERT_TRUE(pumpUntil([&] { return window->get_allocated_width() == 599; }));
    screen = Gtk::manage(new SharedLoginScreen(scope->ref(), options()));
    toasts->setContent(*screen);
    screen->show();
    ASSERT_TRUE(pumpUntil([&] { return screen->authenticator() &&
                                       screen->authenticator()->state()->currentStep() != AuthenticatorStep::loading; }));
    pumpUntilIdle();
    EXPECT_FALSE(screen->desktopLayout());
    EXPECT_EQ(window->get_allocated_width(), 599);
}

TEST_F(LoginScreenTest, EachStepHasItsFrameTitleAndView) {
    show(options());
    using A = AuthenticatorStep;
    const struct {
        A step;
        std::string title;
        std::string subtitle;
        const char* view;
    } cases[] = {
        {A::signIn, "Welcome back", "Sign in to continue.", "signin-form"},
        {A::signUp, "Create your account", "It takes a minute.", "signup-form"},
        {A::confirmSignUp, "Confirm your email", "Enter the verification code we sent to your inbox.",
         "confirm-signup-form"},
        {A::resetPassword, "Reset password", "Enter your email and we will send a reset link your way.", "reset-form"},
        {A::confirmResetPassword, "Set a new password", "Enter the code we sent and choose a new password.",
         "confirm-reset-form"},
        {A::confirmSignInMfa, "<none>", "<none>", "authenticator-unsupported-step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(authenticatorStepName(c.step));
        goTo(c.step);
        EXPECT_EQ(text("login-title"), c.title);
        EXPECT_EQ(text("login-subtitle"), c.subtitle);
        EXPECT_NE(find(c.view), nullptr);
    }
    // The links between sign-in and sign-up clear what was entered.
    goTo(A::signIn);
    state()->setUsername("ann@example.com");
    testing_support::click(*window, "login-signup-link");
    pumpUntilIdle();
    EXPECT_EQ(state()->currentStep(), A::signUp);
    EXPECT_EQ(state()->username(), "");
    testing_support::click(*window, "login-signin-link");
    pumpUntilIdle();
    EXPECT_EQ(state()->currentStep(), A::signIn);
}

TEST_F(LoginScreenTest, CallersBuildersReplaceSignUpAndConfirmationUnframed) {
    auto o = options();
    o.signUpBuilder = [](Gtk::Widget&, const std::shared_ptr<AuthenticatorState>&) -> Gtk::Widget* {
        auto* label = Gtk::manage(new Gtk::Label("own sign-up"));
        label->set_name("own-signup");
        return label;
    };
    o.confirmSignUpBuilder = [](Gtk::Widget&, const std::shared_ptr<AuthenticatorState>& s) -> Gtk::Widget* {
        auto* label = Gtk::manage(new Gtk::Label("confirm " + s->username()));
        label->set_name("own-confirm");
        return label;
    };
    show(std::move(o));
    goTo(AuthenticatorStep::signUp);
    EXPECT_NE(find("own-signup"), nullptr);
    EXPECT_EQ(find("login-title"), nullptr);
    state()->changeStep(AuthenticatorStep::confirmSignUp, false);
    state()->setUsername("ann@example.com");
    pumpUntilIdle();
    EXPECT_NE(find("own-confirm"), nullptr);
    EXPECT_EQ(find("login-title"), nullptr);
}

TEST_F(LoginScreenTest, TheCallersThemeAlsoColoursTheTaglines) {
    // A dark theme's on-primary is dark where the default light one's is light: the two cannot be mixed up.
    const AppThemeData callers = AppTheme::getTheme(0xFF39BF97, AppStyle::material, true, 1);
    Gtk::Label outside;
    ASSERT_NE(callers.colorScheme.onPrimary, appThemeOf(outside).colorScheme.onPrimary);
    auto o = options();
    o.themeBuilder = [callers](Gtk::Widget&) { return callers; };
    show(std::move(o));
    auto* tagline = dynamic_cast<Gtk::Label*>(find("login-tagline-0"));
    ASSERT_NE(tagline, nullptr);
    const std::string colour = fmt::format("#{:06X}", callers.colorScheme.onPrimary & 0xFFFFFFu);
    EXPECT_NE(std::string(tagline->get_label()).find(colour), std::string::npos) << tagline->get_label();
}

TEST_F(LoginScreenTest, WithoutSignUpTheSignUpStepReturnsToSignIn) {
    auto o = options();
    o.allowSignUp = false;
    show(std::move(o));
    EXPECT_EQ(find("login-signup-link"), nullptr);
    state()->changeStep(AuthenticatorStep::signUp);
    ASSERT_TRUE(pumpUntil([&] { return find("login-step-progress") != nullptr; }));
    EXPECT_EQ(text("login-title"), "Welcome back");
    ASSERT_TRUE(pumpUntil([&] { return state()->currentStep() == AuthenticatorStep::signIn; }));
    pumpUntilIdle();
    EXPECT_NE(find("signin-form"), nullptr);
}

TEST_F(LoginScreenTest, ChoosingAnEnvironmentStoresItSwitchesAndRestartsTheAuthenticator) {
    testing_support::runUntilComplete(Config::setBackendSelectorVisible());
    show(options());
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    goTo(AuthenticatorStep::resetPassword);
    auto held = std::make_shared<engine::Completer<void>>();
    onEnvironmentChanged = [this, held](std::optional<ConfigEnvironment> e) {
        switchedTo.push_back(e);
        return held->future();
    };

    choose("test");
    ASSERT_TRUE(pumpUntil([&] { return !switchedTo.empty(); }));
    EXPECT_TRUE(screen->switching());
    EXPECT_TRUE(find("login-switching")->is_visible());
    EXPECT_EQ(Config::backendOverride(), ConfigEnvironment::test);
    held->complete();
    ASSERT_TRUE(pumpUntil([&] { return !screen->switching(); }));
    EXPECT_EQ(switchedTo, (std::vector<std::optional<ConfigEnvironment>>{ConfigEnvironment::test}));
    EXPECT_EQ(screen->authenticatorGeneration(), 1);
    pumpUntilIdle();
    EXPECT_EQ(state()->currentStep(), AuthenticatorStep::signIn);  // a fresh authenticator
    EXPECT_TRUE(logs->has("info: SharedLoginScreen: backend environment override set to Test")) << logs->all();

    onEnvironmentChanged = [this](std::optional<ConfigEnvironment> e) -> engine::Future<void> {
        switchedTo.push_back(e);
        co_return;
    };
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    EXPECT_EQ(selector()->get_active_id(), "test");
    choose("default");
    ASSERT_TRUE(pumpUntil([&] { return screen->authenticatorGeneration() == 2; }));
    EXPECT_EQ(switchedTo.back(), std::nullopt);
    EXPECT_EQ(Config::backendOverride(), std::nullopt);
    EXPECT_EQ(testing_support::runUntilComplete(Preferences::instance()->getString(Config::backendOverrideKey)), std::nullopt);
    EXPECT_TRUE(logs->has("info: SharedLoginScreen: backend environment override set to Default")) << logs->all();
}

TEST_F(LoginScreenTest, AFailedSwitchKeepsTheStoredChoiceAndTheOldAuthenticator) {
    testing_support::runUntilComplete(Config::setBackendSelectorVisible());
    show(options());
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    goTo(AuthenticatorStep::resetPassword);
    onEnvironmentChanged = [](std::optional<ConfigEnvironment>) -> engine::Future<void> {
        throw std::runtime_error("Backend environment runtime switcher is not registered");
    };
    choose("dev");
    ASSERT_TRUE(pumpUntil([&] {
        return logs->has("error: SharedLoginScreen: failed to save backend environment override: Backend environment "
                         "runtime switcher is not registered");
    })) << logs->all();
    pumpUntilIdle();
    EXPECT_FALSE(screen->switching());
    EXPECT_EQ(Config::backendOverride(), ConfigEnvironment::dev);
    EXPECT_EQ(screen->selectedEnvironment(), ConfigEnvironment::dev);
    EXPECT_EQ(screen->authenticatorGeneration(), 0);
    EXPECT_EQ(state()->currentStep(), AuthenticatorStep::resetPassword);
}

TEST_F(LoginScreenTest, AChoiceThatCannotBeStoredLeavesTheSelectorOnTheCurrentEnvironment) {
    testing_support::runUntilComplete(Config::setBackendSelectorVisible());
    show(options());
    ASSERT_TRUE(pumpUntil([&] { return selector() != nullptr; }));
    // A store whose file can never be written.
    Preferences::setInstance(std::make_shared<Preferences>("/proc/quillory-none/preferences.json"));
    choose("dev");
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& line : logs->lines()) {
            if (line.rfind("error: SharedLoginScreen: failed to save backend environment override: ", 0) == 0) return true;
        }
        return false;
    })) << logs->all();
    pumpUntilIdle();
    EXPECT_TRUE(switchedTo.empty());
    EXPECT_FALSE(screen->switching());
    EXPECT_EQ(Config::backendOverride(), std::nullopt);
    EXPECT_EQ(screen->selectedEnvironment(), std::nullopt);
    ASSERT_NE(selector(), nullptr);
    EXPECT_EQ(selector()->get_active_id(), "default");
}

TEST_F(LoginScreenTest, TheDefaultSignedInViewCallsOnAuthenticatedOnce) {
    show(options());
    state()->changeStep(AuthenticatorStep::signedIn);
    ASSERT_TRUE(pumpUntil([&] { return find("login-auth-loading") != nullptr; }));
    EXPECT_EQ(authenticatedCalls, 0);

    auto user = std::make_shared<User>();
    user->email = "ann@example.com";
    session->report(user);
    ASSERT_TRUE(pumpUntil([&] { return authenticatedCalls == 1; }));
    session->report(user);
    session->report(user);
    settle();
    EXPECT_EQ(authenticatedCalls, 1);
    EXPECT_TRUE(logs->has("info: SharedLoginScreen: auth ready — calling onAuthenticated")) << logs->all();

    session->fail();
    ASSERT_TRUE(pumpUntil([&] { return find("login-auth-error") != nullptr; }));
    EXPECT_NE(testing_support::findLabelByText(*window, "Could not restore your session."), nullptr);
    EXPECT_NE(find("login-auth-retry"), nullptr);
}

TEST_F(LoginScreenTest, APrivacyLinkNoAppOpensShowsTheErrorToast) {
    using O = ScriptedLauncher::Outcome;
    const struct {
        O outcome;
        std::string line;  // empty: nothing logged, no toast
    } cases[] = {
        {O::opened, ""},
        {O::noHandler, "warn: SharedLoginScreen: no app could open privacy policy URL: https://example.test/privacy"},
        {O::refused, "error: SharedLoginScreen: failed to open privacy policy URL https://example.test/privacy: PlatformException(refused_url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        logs.reset();
        logs = std::make_unique<LogCapture>();
        launcher->outcome = c.outcome;
        launcher->launched.clear();
        show(options());
        testing_support::click(*window, "login-privacy");
        settle();
        EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://example.test/privacy"});
        const bool toast = testing_support::findLabelByText(*window, "Could not open the privacy policy") != nullptr;
        if (c.line.empty()) {
            EXPECT_FALSE(toast);
            EXPECT_EQ(logs->all().find("privacy"), std::string::npos) << logs->all();
        } else {
            EXPECT_TRUE(toast);
            bool found = false;
            for (const auto& line : logs->lines()) found = found || line.rfind(c.line, 0) == 0;
            EXPECT_TRUE(found) << logs->all();
        }
    }
}

TEST_F(LoginScreenTest, AuthenticatorFailuresAreLoggedByKind) {
    show(options());
    state()->reportException(std::make_exception_ptr(engine::AbortedError("The sign-in was cancelled")));
    state()->reportException(std::make_exception_ptr(IdentityException("InvalidParameterException", "bad code")));
    EXPECT_TRUE(logs->has("info: SharedLoginScreen: authenticator: The sign-in was cancelled")) << logs->all();
    EXPECT_TRUE(logs->has("error: SharedLoginScreen: authenticator: bad code")) << logs->all();
    // The social buttons start the hosted page for their provider.
    auto o = options();
    o.socialProviders = {AuthProvider::apple, AuthProvider::google};
    show(std::move(o));
    testing_support::click(*window, "social-google");
    ASSERT_TRUE(pumpUntil([&] { return !service->calls.empty(); }));
    EXPECT_EQ(service->calls, std::vector<std::string>{"signInWithProvider Google"});
}

TEST_F(LoginScreenTest, TheSignInScreensSwitchTellsTheUserHowItWent) {
    const struct {
        const char* name;
        BackendEnvironmentRuntimeSwitcher switcher;
        std::optional<ConfigEnvironment> environment;
        std::string toast;
        std::string failure;  // empty: the switch succeeds
    } cases[] = {
        {"none registered", nullptr, ConfigEnvironment::test,
         "Failed to switch backend environment: Backend environment runtime switcher is not registered",
         "Backend environment runtime switcher is not registered"},
        {"to Test", [](std::optional<ConfigEnvironment>) -> engine::Future<void> { co_return; }, ConfigEnvironment::test,
         "Backend environment set to Test. Cognito and API endpoints switched.", ""},
        {"to Default", [](std::optional<ConfigEnvironment>) -> engine::Future<void> { co_return; }, std::nullopt,
         "Backend environment set to Default. Cognito and API endpoints switched.", ""},
        {"failing", [](std::optional<ConfigEnvironment>) -> engine::Future<void> {
             throw std::runtime_error("container rebuild failed");
         },
         ConfigEnvironment::prod, "Failed to switch backend environment: container rebuild failed",
         "container rebuild failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registerBackendEnvironmentRuntimeSwitcher(c.switcher);
        show(options());
        const std::string outcome =
            testing_support::failureText(switchBackendEnvironmentWithToasts(*screen, c.environment));
        EXPECT_EQ(outcome, c.failure.empty() ? "<no failure>" : c.failure);
        ASSERT_TRUE(pumpUntil([&] { return testing_support::findLabelByText(*window, c.toast) != nullptr; }));
    }
    // The screen went away meanwhile: no toast, the outcome still reaches the caller.
    auto held = std::make_shared<engine::Completer<void>>();
    registerBackendEnvironmentRuntimeSwitcher([held](std::optional<ConfigEnvironment>) { return held->future(); });
    show(options());
    auto pending = switchBackendEnvironmentWithToasts(*screen, ConfigEnvironment::dev);
    window.reset();
    pumpUntilIdle();
    held->complete();
    EXPECT_EQ(testing_support::failureText(pending), "<no failure>");
    registerBackendEnvironmentRuntimeSwitcher(nullptr);
}

}  // namespace

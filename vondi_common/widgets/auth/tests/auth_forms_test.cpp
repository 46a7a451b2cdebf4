// The sign-in, sign-up and reset-password forms, resolve-username on the
// loopback backend, and the authenticator's standard forms on the fake
// identity service.
#include "engine/async/clock.h"
#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/auth/auth_forms.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/authenticator_state.h"
#include "vondi_common/widgets/auth/tests/auth_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;
using auth_testing::LogCapture;
using auth_testing::ScriptedAuthService;
using auth_testing::TestWindow;
using testing_support::FakeBackend;
using testing_support::FakeIdentity;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::Reply;

namespace {

// One constant serves both the scripted replies and the request counts, so a test that scripts
// this path also counts the requests made to it.
constexpr const char* kResolvePath = "/go-api/public/auth/resolve-username";

// Members are built in the order declared and destroyed in reverse. The virtual clock therefore
// exists before the backend, container and state, and goes after them; `scope` goes before the
// container it refers to; `state` comes after the service it is created from. Keep that order when
// adding members.
class AuthFormsTest : public ::testing::Test {
protected:
    // Time for the code under test moves when a test advances this clock, so a limit of many
    // seconds is crossed at once and to the exact millisecond.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    // Held by pointer so that a test can end one capture and begin another halfway through, as the
    // table of resolve-username replies does for each row.
    std::unique_ptr<LogCapture> logs = std::make_unique<LogCapture>();
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    std::shared_ptr<ScriptedAuthService> service = std::make_shared<ScriptedAuthService>();
    std::shared_ptr<AuthenticatorState> state = AuthenticatorState::create(service);

    // Config is process-wide, so each test starts from a reset and then changes one copied
    // setting: the REST base URL, which now points at this test's own loopback backend. The forms
    // find the backend through Config, not through an argument.
    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
    }
    // Without this the next user of Config would still hold the URL of a backend that is destroyed
    // with this fixture.
    void TearDown() override { Config::resetForTesting(); }

    // Moves virtual time only when the loop has been quiet for a while, so a
    // reply on its way over loopback is never overtaken by a timer.
    std::string resolve(const std::string& typed) {
        // Starts the lookup, then alternates between pumping the loop and jumping to the next
        // timer. A reply that is already travelling gets up to 300 ms per round to arrive before
        // virtual time moves; a lookup that waits on its limit gets there by the jumps.
        auto future = resolveCognitoUsername(typed);
        // The 50 rounds bound the number of timer jumps, so a future that does not complete cannot
        // keep this loop going for ever.
        for (int i = 0; i < 50 && !future.isDone(); ++i) {
            if (pumpUntil([&] { return future.isDone(); }, std::chrono::milliseconds(300))) break;
            clock->advanceToNextTimer();
        }
        return testing_support::runUntilComplete(future);
    }

    static std::string textOf(Gtk::Widget& root, const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
        return label && label->get_visible() ? std::string(label->get_text()) : "<none>";
    }
    // The name must belong to a Gtk::Entry under `root`, since the result of the cast is
    // dereferenced as it is.
    static Gtk::Entry& entry(Gtk::Widget& root, const char* name) {
        return *dynamic_cast<Gtk::Entry*>(testing_support::findByName(root, name));
    }
};

// Each row scripts one reply and states the name that must come out, plus the warning that must or
// must not be logged. A usable reply gives its trimmed username; everything else gives the typed
// address, trimmed but with its case kept.
TEST_F(AuthFormsTest, ResolveUsernameUsesAUsableReplyAndFallsBackOtherwise) {
    // Spaces in front, a space and a tab behind, mixed case and a plus sign: the lookup must strip
    // the first two and leave the others as typed.
    const std::string typed = "  Ann.Lee+site@Example.COM \t";
    const std::string trimmed = "Ann.Lee+site@Example.COM";
    const std::string statusWarning = "warn: SharedLoginScreen: resolve-username returned ";
    const std::string failureWarning = "warn: SharedLoginScreen: resolve-username failed, falling back to typed email: ";
    const struct {
        const char* name;
        Reply reply;
        std::string expected;
        std::string warning;  // the start of the one warning, or empty for none
    } cases[] = {
        {"trimmed username", Reply::json(200, Json::object({{"username", "  ann-7f3a  "}})), "ann-7f3a", ""},
        {"just inside the limit", Reply::json(200, Json::object({{"username", "ann-7f3a"}})).after(std::chrono::milliseconds(2900)),
         "ann-7f3a", ""},
        {"404", Reply::json(404, Json::object({{"error", "not found"}})), trimmed, statusWarning + "404"},
        {"missing", Reply::json(200, Json::object({{"user", "x"}})), trimmed, statusWarning + "200"},
        {"blank", Reply::json(200, Json::object({{"username", " \t "}})), trimmed, statusWarning + "200"},
        {"not text", Reply::json(200, Json::object({{"username", 42}})), trimmed, statusWarning + "200"},
        {"null", Reply::json(200, Json::object({{"username", nullptr}})), trimmed, statusWarning + "200"},
        {"a list", Reply::json(200, Json::array({"ann-7f3a"})), trimmed, statusWarning + "200"},
        {"not JSON", Reply::text(200, "<html>gateway</html>", "text/html"), trimmed, failureWarning},
        {"late", Reply::json(200, Json::object({{"username", "ann-7f3a"}})).after(std::chrono::milliseconds(3001)),
         trimmed, failureWarning},
        {"dropped", Reply::drop(), trimmed, failureWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old capture is dropped before the new one is made. With the assignment alone, the
        // new capture would be constructed while the old one was still alive, because the
        // right-hand side is evaluated first.
        logs.reset();
        logs = std::make_unique<LogCapture>();
        // A fresh server for each row, instead of the fixture's, keeps the request count at one
        // per row and keeps one row's scripted reply out of the next. Config has to be pointed at
        // it again each time.
        FakeBackend server;
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = server.baseUrl();
        Config::setDeploymentSettings(settings);
        server.on("GET", kResolvePath, c.reply);
        // Read from the virtual clock, so the duration checked below is the time the lookup was
        // allowed to wait, not the real time the test took.
        const auto started = clock->monotonicNow();
        EXPECT_EQ(resolve(typed), c.expected);
        // Together with the rows this brackets the limit: a reply after 2900 ms is still used, one
        // after 3001 ms is not, and the fallback may not come later than the limit itself.
        EXPECT_LE(clock->monotonicNow() - started, kResolveUsernameLimit);

        const auto requests = server.requestsTo("GET", kResolvePath);
        ASSERT_EQ(requests.size(), 1u);
        // The plus sign has to survive the query string. Sent unescaped it could be read back as a
        // space, and the lookup would be for another address.
        EXPECT_EQ(requests[0].queryValue("email"), trimmed);
        // The lookup runs before anybody is signed in, so it must not carry credentials.
        EXPECT_FALSE(requests[0].header("Authorization").has_value());
        const auto lines = logs->lines();
        if (c.warning.empty()) {
            EXPECT_TRUE(lines.empty()) << logs->all();
        } else {
            // Exactly one line for each fallback. `rfind(prefix, 0) == 0` is a starts-with test:
            // it looks for the prefix at position 0 and nowhere else.
            ASSERT_EQ(lines.size(), 1u) << logs->all();
            EXPECT_EQ(lines[0].rfind(c.warning, 0), 0u) << lines[0];
            // A warning about a status has a fixed ending, so the whole line is compared. The
            // failure warnings end in the text of the error, which differs from row to row, so for
            // those the prefix check is enough.
            if (c.warning == statusWarning + "200" || c.warning == statusWarning + "404") {
                EXPECT_EQ(lines[0], c.warning + ", falling back to typed email");
            }
        }
        // Neither the typed address nor its encoded form reaches the log.
        EXPECT_EQ(logs->all().find("Ann.Lee"), std::string::npos) << logs->all();
        // The two pieces searched for lie on either side of "+site@" and hold just letters and
        // dots, which URL encoding leaves alone. They are therefore found in the plain and in the
        // encoded form of the address.
        EXPECT_EQ(logs->all().find("Example.COM"), std::string::npos) << logs->all();
    }
}

// Trimming leaves nothing to look up, so the empty name comes back without a request and without a
// wait for the limit.
TEST_F(AuthFormsTest, ABlankEmailResolvesToItselfWithoutARequest) {
    EXPECT_EQ(resolve("   "), "");
    EXPECT_TRUE(backend.requests().empty());
}

// The mapping goes by the kind of error. An unknown user and a wrong password give the same words,
// so the text does not reveal whether an account exists; a message such as "Attempt limit
// exceeded" is passed on as the service wrote it. The row that throws 42 covers an exception that
// is not derived from std::exception.
TEST_F(AuthFormsTest, FriendlyTextsForEachKindOfFailure) {
    const struct {
        std::exception_ptr error;
        std::string text;
    } cases[] = {
        {std::make_exception_ptr(engine::TimeoutError()), "Sign-in timed out. Please reload and try again."},
        {std::make_exception_ptr(IdentityException("UserNotFoundException", "User does not exist.")),
         "Incorrect email or password."},
        {std::make_exception_ptr(IdentityException("NotAuthorizedException", "Incorrect username or password.")),
         "Incorrect email or password."},
        {std::make_exception_ptr(IdentityException("LimitExceededException", "Attempt limit exceeded, try later.")),
         "Attempt limit exceeded, try later."},
        {std::make_exception_ptr(std::runtime_error("socket closed")), "Something went wrong. Please try again."},
        {std::make_exception_ptr(42), "Something went wrong. Please try again."},
        // Transport and protocol texts never reach a person as they are.
        {std::make_exception_ptr(IdentityException("NetworkError", "Connection terminated unexpectedly")),
         kNoConnectionText},
        {std::make_exception_ptr(
             IdentityException("InternalErrorException", "The identity service answered with status 502")),
         kServiceUnavailableText},
        {std::make_exception_ptr(IdentityException("HTTP_503", "The token endpoint answered with status 503")),
         kServiceUnavailableText},
        {std::make_exception_ptr(IdentityException("TooManyRequestsException", "Rate exceeded")),
         kServiceUnavailableText},
        {std::make_exception_ptr(IdentityException("SrpError", "A value of the challenge is not hex")),
         kSomethingWentWrongText},
        {std::make_exception_ptr(
             IdentityException("InvalidResponseException", "The identity service sent a reply that is not JSON")),
         kSomethingWentWrongText},
        {std::make_exception_ptr(IdentityException("HTTP_404", "The identity service answered with status 404")),
         kSomethingWentWrongText},
        {std::make_exception_ptr(IdentityException("UnsupportedChallengeException", "The sign-in asked for an unsupported step")),
         kSomethingWentWrongText},
        {std::make_exception_ptr(IdentityException(kExpiredTokenType, "The sign-in gave a token that has already expired")),
         kSessionExpiredText},
    };
    for (const auto& c : cases) EXPECT_EQ(friendlyAuthError(c.error), c.text);
}

// The first form is built while no notice is set and the second after it is, so the pair shows
// that the text comes from the provider and is not always there.
TEST_F(AuthFormsTest, TheSignInFormSaysWhyTheSessionEnded) {
    auto* quiet = createResolvingSignInForm(scope.ref(), state, {});
    TestWindow quietWindow(*quiet);
    EXPECT_EQ(textOf(*quiet, "signin-notice"), "<none>");

    container.read(signInNoticeProvider.notifier())->setState(std::string(kSessionEndedNotice));
    auto* form = createResolvingSignInForm(scope.ref(), state, {});
    TestWindow window(*form);
    pumpUntilIdle();
    EXPECT_EQ(textOf(*form, "signin-notice"), "Your session has ended. Please sign in again.");
    // A new attempt replaces it with its own outcome.
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    // The lambda is not a coroutine, so it throws during the call itself instead of handing back a
    // failed future. The form has to turn that into an error text as well.
    service->onSignIn = [](std::string, std::string) -> engine::Future<identity::SignInResult> {
        throw IdentityException("NotAuthorizedException", "Incorrect username or password.");
    };
    testing_support::typeInto(*form, "signin-email", "ann@example.test");
    testing_support::typeInto(*form, "signin-password", "Secret-123");
    testing_support::click(*form, "signin-submit");
    // The error appears at the end of the attempt, after the lookup and the sign-in call, so
    // waiting for it makes the check on the notice meaningful.
    ASSERT_TRUE(pumpUntil([&] { return textOf(*form, "signin-error") != "<none>"; }));
    EXPECT_EQ(textOf(*form, "signin-notice"), "<none>");
}

// Each row fills a form, submits it and expects the field messages, with nothing sent to the
// backend or to the auth service. This pins validation before the username lookup, not merely
// before the sign-in. The second sign-up row has two bad fields and expects both messages from one
// submit.
TEST_F(AuthFormsTest, InvalidFieldsShowTheirTextsAndSendNothing) {
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    const struct {
        const char* form;
        std::vector<std::pair<const char*, const char*>> typed;
        std::vector<std::pair<const char*, const char*>> messages;  // field message widget, text
    } cases[] = {
        {"signin", {{"signin-email", "ann.example.com"}, {"signin-password", "x"}},
         {{"signin-email-message", "Enter a valid email address"}}},
        {"signin", {{"signin-email", "ann@example.com"}}, {{"signin-password-message", "Enter your password"}}},
        {"signup", {{"signup-email", "ann@example.com"}, {"signup-password", "1234567"}, {"signup-confirm", "1234567"}},
         {{"signup-password-message", "Password must be at least 8 characters"}}},
        {"signup", {{"signup-email", "ann"}, {"signup-password", "12345678"}, {"signup-confirm", "12345679"}},
         {{"signup-email-message", "Enter a valid email address"}, {"signup-confirm-message", "Passwords do not match"}}},
        {"reset", {{"reset-email", "nobody"}}, {{"reset-email-message", "Enter a valid email address"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.messages.front().second);
        // The row names its form as text and the same text builds the name of the button to click,
        // "signin" giving "signin-submit". A new form therefore needs a branch here and a submit
        // button named in the same way.
        Gtk::Widget* form = std::string(c.form) == "signin"   ? createResolvingSignInForm(scope.ref(), state, {})
                            : std::string(c.form) == "signup" ? createNormalizingSignUpForm(scope.ref(), state)
                                                              : createResolvingResetPasswordForm(scope.ref(), state);
        TestWindow window(*form);
        for (const auto& [name, text] : c.typed) testing_support::typeInto(*form, name, text);
        testing_support::click(*form, std::string(c.form) + "-submit");
        // Lets anything that was wrongly started reach the backend or the service before the
        // checks for emptiness; checked straight after the click, they could pass too early.
        pumpUntilIdle();
        for (const auto& [name, text] : c.messages) EXPECT_EQ(textOf(*form, name), text);
        // Neither list is cleared between rows, so each check also covers the rows before it.
        EXPECT_TRUE(backend.requests().empty());
        EXPECT_TRUE(service->calls.empty());
    }
    // Eight characters are enough.
    auto* form = createNormalizingSignUpForm(scope.ref(), state);
    // The boundary from the other side: "1234567" has 7 characters and was refused above,
    // "12345678" has 8 and must reach the service.
    TestWindow window(*form);
    testing_support::typeInto(*form, "signup-email", "ann@example.com");
    testing_support::typeInto(*form, "signup-password", "12345678");
    testing_support::typeInto(*form, "signup-confirm", "12345678");
    testing_support::click(*form, "signup-submit");
    ASSERT_TRUE(pumpUntil([&] { return !service->calls.empty(); }));
    EXPECT_EQ(textOf(*form, "signup-password-message"), "<none>");
}

// A table from the step the service asks for next to the step the authenticator must show. The
// several code steps share few forms: SMS and TOTP codes go to the same one, an emailed code to
// another.
TEST_F(AuthFormsTest, EachNextSignInStepRoutesTheAuthenticatorKeepingTheUserName) {
    backend.on("GET", kResolvePath, Reply::json(200, Json::object({{"username", "ann-id"}})));
    using S = identity::SignInStep;
    using A = AuthenticatorStep;
    const struct {
        S next;
        std::optional<A> step;  // none: the form stays with the unsupported-step text
    } cases[] = {
        {S::selectMfaMethod, A::continueSignInWithMfaSelection},
        {S::selectMfaSetupMethod, A::continueSignInWithMfaSetupSelection},
        {S::setUpTotp, A::continueSignInWithTotpSetup},
        {S::setUpEmailMfa, A::continueSignInWithEmailMfaSetup},
        {S::chooseFirstFactor, std::nullopt},
        {S::confirmSmsCode, A::confirmSignInMfa},
        {S::confirmTotpCode, A::confirmSignInMfa},
        {S::confirmEmailCode, A::confirmSignInOtp},
        {S::newPasswordRequired, A::confirmSignInNewPassword},
        {S::customChallenge, A::confirmSignInCustomAuth},
        {S::confirmOtp, std::nullopt},
        {S::confirmPassword, std::nullopt},
        {S::resetPassword, A::resetPassword},
        {S::confirmSignUp, A::confirmSignUp},
        {S::done, A::signIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.next));
        // The state is shared by all rows and the previous row may have moved it, so each one is
        // put back to the sign-in step first.
        state->changeStep(AuthenticatorStep::signIn);
        // Read after the reset above, so that a later difference can come only from the submit.
        const auto generation = state->stepGeneration();
        service->calls.clear();
        // The step is copied into the lambda. As this lambda is a coroutine, its captures live in
        // the closure and not in the coroutine frame, so the closure kept in `onSignIn` has to
        // stay in place until the coroutine has finished.
        service->onSignIn = [next = c.next](std::string, std::string) -> engine::Future<identity::SignInResult> {
            co_return identity::SignInResult{.isSignedIn = next == S::done, .nextStep = next};
        };
        auto* form = createResolvingSignInForm(scope.ref(), state, {});
        TestWindow window(*form);
        testing_support::typeInto(*form, "signin-email", "ann@example.com");
        testing_support::typeInto(*form, "signin-password", "Secret-123");
        testing_support::click(*form, "signin-submit");
        // Waits until the service has been called and the submit button is enabled again.
        // `!sensitive == false` groups as `(!sensitive) == false`, which holds exactly when the
        // button is sensitive, so this is the end of the busy period and not its beginning.
        ASSERT_TRUE(pumpUntil([&] { return !service->calls.empty() && !dynamic_cast<Gtk::Button*>(
                                                testing_support::findByName(*form, "signin-submit"))
                                                ->get_sensitive() == false; }));
        pumpUntilIdle();
        // The service gets the name from the lookup, "ann-id", and not the address typed into the
        // form. One entry also means one sign-in per submit.
        EXPECT_EQ(service->calls, std::vector<std::string>{"signIn ann-id"});
        // Two kinds of row expect to stay on the sign-in step: an unsupported step, which has no
        // target, and `done`, where this form leaves the step as it is. The error text checked
        // below tells them apart.
        EXPECT_EQ(state->currentStep(), c.step.value_or(A::signIn));
        EXPECT_EQ(state->username(), "ann-id");
        if (!c.step) {
            // An unchanged generation shows that the step was not entered anew: comparing the step
            // alone would miss a change from signIn to signIn.
            EXPECT_EQ(state->stepGeneration(), generation);
            EXPECT_EQ(textOf(*form, "signin-error"), "This account requires an unsupported sign-in step.");
        } else {
            EXPECT_EQ(textOf(*form, "signin-error"), "<none>");
        }
    }
}

// The stored user is known at once: the first frame already shows the sign-in step, and the
// loading spinner is never drawn.
TEST_F(AuthFormsTest, AStepKnownBeforeTheFirstFrameIsWhatTheFirstFrameShows) {
    // Like the stored session: read on a later task, well before the next frame.
    struct StoredUserService : ScriptedAuthService {
        // The answer is "no user", given by a task posted to the loop, so the future is still
        // pending when the caller receives it. The task holds its own copy of the completer,
        // because the local one is gone when this function returns.
        engine::Future<std::optional<AuthUser>> currentUser() override {
            engine::Completer<std::optional<AuthUser>> read;
            engine::postTask([read] { read.complete(std::optional<AuthUser>()); });
            return read.future();
        }
    };
    AuthenticatorOptions options;
    options.stateMachine = AuthenticatorState::create(std::make_shared<StoredUserService>());  // started on mount
    // Null for a step means that this builder has no form for it, which leaves that step to the
    // authenticator.
    options.stepBuilder = [](const std::shared_ptr<AuthenticatorState>& s) -> Gtk::Widget* {
        if (s->currentStep() != AuthenticatorStep::signIn) return nullptr;
        auto* form = Gtk::manage(new Gtk::Label("sign in"));
        form->set_name("step-sign-in");
        return form;
    };
    auto* view = Gtk::manage(new Authenticator(scope.ref(), std::move(options)));
    std::vector<std::string> frames;
    // Connected with `after` set to false, so the handler runs ahead of the widget's own drawing
    // and notes what the frame is about to show. Returning false lets that drawing go on.
    view->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            // Sign-in is looked for first, so a frame that held both the form and the loading
            // place would be noted as "sign-in".
            frames.push_back(testing_support::findByName(*view, "step-sign-in")            ? "sign-in"
                             : testing_support::findByName(*view, "authenticator-loading") ? "loading"
                                                                                           : "other");
            return false;
        },
        false);
    // Into a window already on screen, after a pause: its next frame is due at once, as it
    // is at start-up, where building the page takes longer than a frame.
    Gtk::Box holder;
    TestWindow window(holder);
    // A real pause of 50 ms, since the frame clock does not follow the virtual clock. At 60 frames
    // a second a frame lasts about 17 ms, so the next one is already overdue when the view is
    // added.
    g_usleep(50'000);
    holder.pack_start(*view, true, true);
    view->show();
    ASSERT_TRUE(pumpUntil([&] { return !frames.empty(); }));
    pumpUntilIdle();
    EXPECT_NE(testing_support::findByName(*view, "step-sign-in"), nullptr);
    // The first frame matters most here; the count below also rules out a loading frame at some
    // later point.
    EXPECT_EQ(frames.front(), "sign-in");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "loading"), 0);
}

// A read that outlasts a frame: that frame shows the empty loading place, the spinner comes
// with the frames after it, and goes with the step the read brings.
TEST_F(AuthFormsTest, TheLoadingSpinnerComesOnlyAfterAFrameDrawnWithoutIt) {
    // The test keeps the completer, so the read stays pending until the test itself completes it
    // and as many frames as needed can pass meanwhile.
    struct HeldUserService : ScriptedAuthService {
        engine::Completer<std::optional<AuthUser>> read;
        engine::Future<std::optional<AuthUser>> currentUser() override { return read.future(); }
    };
    // Shadows the fixture's service on purpose of type: the test needs the held completer, and the
    // authenticator runs on the state created from this one.
    auto service = std::make_shared<HeldUserService>();
    AuthenticatorOptions options;
    options.stateMachine = AuthenticatorState::create(service);
    options.stepBuilder = [](const std::shared_ptr<AuthenticatorState>& s) -> Gtk::Widget* {
        if (s->currentStep() != AuthenticatorStep::signIn) return nullptr;
        auto* form = Gtk::manage(new Gtk::Label("sign in"));
        form->set_name("step-sign-in");
        return form;
    };
    auto* view = Gtk::manage(new Authenticator(scope.ref(), std::move(options)));
    std::vector<bool> spinnerAtFrame;
    view->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            spinnerAtFrame.push_back(testing_support::findByName(*view, "authenticator-loading-spinner") != nullptr);
            return false;
        },
        false);
    TestWindow window(*view);
    // Counts the spinner only when it is mapped and turning; one that was created but is not on
    // screen, or stands still, gives null.
    auto spinner = [&] {
        auto* found = dynamic_cast<Gtk::Spinner*>(testing_support::findByName(*view, "authenticator-loading-spinner"));
        return found && found->get_mapped() && found->property_active().get_value() ? found : nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return spinner() != nullptr; }));
    // Without a recorded frame, `front()` below would be undefined, so this check has to stop the
    // test.
    ASSERT_FALSE(spinnerAtFrame.empty());
    EXPECT_FALSE(spinnerAtFrame.front()) << "the first frame draws no spinner";
    EXPECT_NE(testing_support::findByName(*view, "authenticator-loading"), nullptr);

    // Completing with an empty optional means that nobody is signed in, which moves the state to
    // the sign-in step.
    service->read.complete(std::optional<AuthUser>());
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findByName(*view, "step-sign-in") != nullptr; }));
    EXPECT_EQ(testing_support::findByName(*view, "authenticator-loading-spinner"), nullptr);
}

TEST_F(AuthFormsTest, SignInTimesOutAfterThirtySecondsAndASecondSubmitWhileBusySendsNothing) {
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    // A sign-in that does not finish by itself. The shared pointer keeps the completer alive in
    // the lambda as well as here, so the future stays pending and only the form's own time limit
    // can end the attempt.
    auto never = std::make_shared<engine::Completer<identity::SignInResult>>();
    service->onSignIn = [never](std::string, std::string) { return never->future(); };
    auto* form = createResolvingSignInForm(scope.ref(), state, {});
    TestWindow window(*form);
    testing_support::typeInto(*form, "signin-email", " Ann@Example.com ");
    testing_support::typeInto(*form, "signin-password", "Secret-123");
    testing_support::click(*form, "signin-submit");
    ASSERT_TRUE(pumpUntil([&] { return !service->calls.empty(); }));
    // Busy: the button and the link are disabled, and Enter in the password field starts nothing.
    EXPECT_FALSE(testing_support::findByName(*form, "signin-submit")->get_sensitive());
    EXPECT_FALSE(testing_support::findByName(*form, "signin-forgot")->get_sensitive());
    // `activate()` does what Enter does in the field, which is a second way to submit besides the
    // button. Disabling the button alone would not stop it.
    entry(*form, "signin-password").activate();
    pumpUntilIdle();
    // The lookup answered 404, so the typed address is used: trimmed, but with its capitals kept.
    EXPECT_EQ(service->calls, std::vector<std::string>{"signIn Ann@Example.com"});
    EXPECT_EQ(backend.requestsTo("GET", kResolvePath).size(), 1u);
    EXPECT_EQ(state->username(), "Ann@Example.com");

    // The clock has stood still since the click, so these two steps add up to exactly the limit:
    // one millisecond short shows nothing, and the last millisecond brings the error. Pumping
    // after each step lets a timer that is due run before the check.
    clock->advance(kSignInLimit - std::chrono::milliseconds(1));
    pumpUntilIdle();
    EXPECT_EQ(textOf(*form, "signin-error"), "<none>");
    clock->advance(std::chrono::milliseconds(1));
    pumpUntilIdle();
    EXPECT_EQ(textOf(*form, "signin-error"), "Sign-in timed out. Please reload and try again.");
    // Running out of time also ends the busy state, so the person can submit again.
    EXPECT_TRUE(testing_support::findByName(*form, "signin-submit")->get_sensitive());
    EXPECT_TRUE(logs->has("warn: SharedLoginScreen: sign-in failed: timed out")) << logs->all();
}

// Sign-up trims and lower-cases the address and uses the result as both user name and email.
// Sign-in differs: it keeps the typed case and asks the backend for the name.
TEST_F(AuthFormsTest, SignUpNamesTheAccountByTheNormalisedEmail) {
    auto* form = createNormalizingSignUpForm(scope.ref(), state);
    TestWindow window(*form);
    testing_support::typeInto(*form, "signup-email", "  Ann.Lee@Example.COM ");
    testing_support::typeInto(*form, "signup-password", "Secret-123");
    testing_support::typeInto(*form, "signup-confirm", "Secret-123");
    testing_support::click(*form, "signup-submit");
    ASSERT_TRUE(pumpUntil([&] { return state->currentStep() == AuthenticatorStep::confirmSignUp; }));
    EXPECT_EQ(service->calls, std::vector<std::string>{"signUp ann.lee@example.com email=ann.lee@example.com"});
    EXPECT_EQ(state->username(), "ann.lee@example.com");
    EXPECT_TRUE(backend.requests().empty());  // sign-up resolves nothing

    // A failure is shown in friendly words and logged without the address or password.
    service->calls.clear();
    service->onSignUp = []() -> engine::Future<identity::SignUpResult> {
        throw IdentityException("UsernameExistsException", "An account with the given email already exists.");
    };
    // Built directly on the same state, which the first form has already moved on to
    // confirmSignUp. The form does not depend on the authenticator showing it.
    auto* second = createNormalizingSignUpForm(scope.ref(), state);
    TestWindow secondWindow(*second);
    testing_support::typeInto(*second, "signup-email", "Ann.Lee@Example.COM");
    testing_support::typeInto(*second, "signup-password", "Secret-123");
    testing_support::typeInto(*second, "signup-confirm", "Secret-123");
    testing_support::click(*second, "signup-submit");
    ASSERT_TRUE(pumpUntil([&] { return textOf(*second, "signup-error") != "<none>"; }));
    EXPECT_EQ(textOf(*second, "signup-error"), "An account with the given email already exists.");
    // The log carries the error's type in front of its message, whereas the form shows the message
    // alone.
    EXPECT_TRUE(logs->has("warn: SharedLoginScreen: sign-up failed: UsernameExistsException: An account with the "
                          "given email already exists."))
        << logs->all();
}

// The forms and the standard ones against the fake identity service.
class AuthFormsOnIdentityTest : public AuthFormsTest {
protected:
    // The identity service runs beside the fixture's backend: username lookups go to `backend`,
    // everything about accounts and passwords goes here.
    FakeIdentity idp;
    std::shared_ptr<identity::UserPoolClient> client;
    // Driven by the real client, unlike the inherited `state`, which still belongs to the scripted
    // service. Tests of this class read their steps and user names from this one.
    std::shared_ptr<AuthenticatorState> live;

    // The base set-up comes first, because it points the username lookup at the loopback backend.
    // The state is then started by hand and waited for, so each test begins at the sign-in step.
    void SetUp() override {
        AuthFormsTest::SetUp();
        identity::UserPoolClientSettings settings;
        settings.serviceUrl = idp.serviceUrl();
        settings.userPoolId = FakeIdentity::userPoolId;
        settings.appClientId = FakeIdentity::appClientId;
        settings.hostedDomain = idp.hostedDomain();
        settings.redirectUri = "http://127.0.0.1:0/auth/callback";
        // A new store in memory holds no session, so the start finds nobody signed in and nothing
        // carries over from one test to the next.
        client = identity::UserPoolClient::create(settings, std::make_shared<identity::InMemoryCredentialStore>());
        live = AuthenticatorState::create(std::make_shared<UserPoolAuthService>(client, nullptr));
        live->start();
        // A fatal failure in SetUp makes GoogleTest leave out the test body, so no test runs from
        // a wrong first step.
        ASSERT_TRUE(pumpUntil([&] { return live->currentStep() == AuthenticatorStep::signIn; }));
    }

    // The authenticator with the application's forms for sign-in, sign-up and reset.
    Authenticator& authenticator() {
        // Each call makes a new managed widget on the shared `live` state, and the caller puts it
        // into a window, which then owns it. The step builder captures the fixture, so the view
        // must not outlive it.
        AuthenticatorOptions options;
        options.stateMachine = live;
        options.stepBuilder = [this](const std::shared_ptr<AuthenticatorState>& s) -> Gtk::Widget* {
            switch (s->currentStep()) {
            case AuthenticatorStep::signIn: return createResolvingSignInForm(scope.ref(), s, {});
            case AuthenticatorStep::signUp: return createNormalizingSignUpForm(scope.ref(), s);
            case AuthenticatorStep::resetPassword: return createResolvingResetPasswordForm(scope.ref(), s);
            // The steps in between, such as the confirmation of a sign-up or a reset, get the
            // authenticator's standard forms, so these tests cover the hand-over between the two
            // kinds.
            default: return nullptr;
            }
        };
        options.signedInBuilder = [] {
            auto* label = Gtk::manage(new Gtk::Label("signed in"));
            label->set_name("signed-in");
            return label;
        };
        return *Gtk::manage(new Authenticator(scope.ref(), std::move(options)));
    }

    // The assertion returns from this helper only: the test that called it goes on, with the
    // failure recorded.
    void waitForStep(AuthenticatorStep step) {
        ASSERT_TRUE(pumpUntil([&] { return live->currentStep() == step; })) << authenticatorStepName(step);
        // The step changes before the form for it has necessarily been built, so the loop is run
        // until idle and the caller can then find the new widgets by name.
        pumpUntilIdle();
    }
};

TEST_F(AuthFormsOnIdentityTest, SignUpConfirmAndSignInUnderTheResolvedName) {
    // The spaces around the name must be trimmed before it is used, or the sign-in would ask for
    // an account that does not exist.
    backend.on("GET", kResolvePath, Reply::json(200, Json::object({{"username", " new.user@example.test "}})));
    auto& view = authenticator();
    TestWindow window(view);
    live->changeStep(AuthenticatorStep::signUp);
    waitForStep(AuthenticatorStep::signUp);
    testing_support::typeInto(view, "signup-email", " New.User@Example.TEST");
    testing_support::typeInto(view, "signup-password", "Correct-horse-1");
    testing_support::typeInto(view, "signup-confirm", "Correct-horse-1");
    testing_support::click(view, "signup-submit");
    waitForStep(AuthenticatorStep::confirmSignUp);
    // The pending name is the normalised address; the standard confirmation form below takes it
    // from the state, as nothing but the code is typed there.
    EXPECT_EQ(live->username(), "new.user@example.test");
    const auto code = idp.lastEmailedCode("new.user@example.test");
    ASSERT_TRUE(code.has_value());

    // The component's own confirmation form works on the pending user name.
    testing_support::typeInto(view, "confirm-signup-code", *code);
    testing_support::click(view, "confirm-signup-submit");
    waitForStep(AuthenticatorStep::signIn);

    // Typed with other capitals than at sign-up. It still signs in, because the lookup gives the
    // lower-case name under which the account was made.
    testing_support::typeInto(view, "signin-email", "NEW.user@example.test ");
    testing_support::typeInto(view, "signin-password", "Correct-horse-1");
    testing_support::click(view, "signin-submit");
    waitForStep(AuthenticatorStep::signedIn);
    EXPECT_NE(testing_support::findByName(view, "signed-in"), nullptr);
    // The lookup itself gets the address trimmed but with its case as typed. Sign-up asked for
    // nothing, so the first request is the one from the sign-in.
    EXPECT_EQ(backend.requestsTo("GET", kResolvePath).at(0).queryValue("email"), "NEW.user@example.test");
    const std::string log = logs->all();
    EXPECT_EQ(log.find("Correct-horse-1"), std::string::npos) << log;
    EXPECT_EQ(log.find("new.user"), std::string::npos) << log;
}

TEST_F(AuthFormsOnIdentityTest, AWrongPasswordShowsTheFriendlyTextAndKeepsTheFields) {
    idp.addUser({.email = "ann@example.test", .password = "Correct-horse-1"});
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    auto& view = authenticator();
    TestWindow window(view);
    testing_support::typeInto(view, "signin-email", "ann@example.test");
    testing_support::typeInto(view, "signin-password", "Wrong-horse-2");
    testing_support::click(view, "signin-submit");
    ASSERT_TRUE(pumpUntil([&] { return textOf(view, "signin-error") != "<none>"; }));
    EXPECT_EQ(textOf(view, "signin-error"), "Incorrect email or password.");
    // A failed attempt leaves both fields filled, so the person can correct one without typing the
    // other again.
    EXPECT_EQ(entry(view, "signin-email").get_text(), "ann@example.test");
    EXPECT_EQ(entry(view, "signin-password").get_text(), "Wrong-horse-2");
    EXPECT_EQ(live->currentStep(), AuthenticatorStep::signIn);
    const std::string log = logs->all();
    EXPECT_NE(log.find("warn: SharedLoginScreen: sign-in failed: NotAuthorizedException"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wrong-horse-2"), std::string::npos) << log;
    EXPECT_EQ(log.find("ann@example.test"), std::string::npos) << log;
}

// A sign-in the form gave up on is cancelled: the service's late answer signs nobody in.
TEST_F(AuthFormsOnIdentityTest, ASignInAnsweredAfterTheTimeLimitSignsNobodyIn) {
    // The account's details are right, so nothing but the late answer can keep this sign-in from
    // succeeding.
    idp.addUser({.email = "ann@example.test", .password = "Correct-horse-1"});
    // The delay has to be longer than the sign-in limit and shorter than the limit plus the ten
    // seconds added later. With a limit of thirty seconds that is 30 < 36 < 40: the form gives up
    // first and the answer still falls inside the test.
    idp.injectFault("RespondToAuthChallenge",
                    {.kind = testing_support::FakeIdentityFault::Kind::delay, .delay = std::chrono::seconds(36)});
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    std::vector<std::string> events;
    auto listening = client->authEvents().listen([&](const AuthHubEvent& e) { events.push_back(e.eventName); });
    auto& view = authenticator();
    TestWindow window(view);
    testing_support::typeInto(view, "signin-email", "ann@example.test");
    testing_support::typeInto(view, "signin-password", "Correct-horse-1");
    testing_support::click(view, "signin-submit");
    // The challenge answer must have reached the service before time moves; otherwise the limit
    // could end the attempt with no late reply on its way.
    ASSERT_TRUE(pumpUntil([&] { return idp.callCount("RespondToAuthChallenge") == 1; }));

    clock->advance(kSignInLimit);
    ASSERT_TRUE(pumpUntil([&] { return textOf(view, "signin-error") != "<none>"; }));
    EXPECT_EQ(textOf(view, "signin-error"), "Sign-in timed out. Please reload and try again.");
    // Past the moment the service answers: still nobody is signed in.
    clock->advance(std::chrono::seconds(10));
    // A condition that is never true makes this pump for the full 300 ms, which gives the late
    // reply real time to cross the loopback. Stopping at the first idle moment could end the wait
    // before it arrived.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(live->currentStep(), AuthenticatorStep::signIn);
    EXPECT_EQ(textOf(view, "signin-error"), "Sign-in timed out. Please reload and try again.");
    // Asks the client itself, as a session could have been stored without an event or a change of
    // step.
    EXPECT_FALSE(testing_support::runUntilComplete(client->fetchAuthSession()).isSignedIn);

    // The form works again: the next try signs in.
    testing_support::click(view, "signin-submit");
    waitForStep(AuthenticatorStep::signedIn);
    EXPECT_EQ(events, std::vector<std::string>{"SIGNED_IN"});
}

// What a person reads when the exchange itself fails; the detail goes to the log.
TEST_F(AuthFormsOnIdentityTest, TransportAndProtocolFailuresShowPlainWords) {
    idp.addUser({.email = "ann@example.test", .password = "Correct-horse-1"});
    backend.on("GET", kResolvePath, Reply::json(404, Json::object()));
    using Fault = testing_support::FakeIdentityFault;
    // `shown` is what the person reads and `logged` a piece of the detail that must be in the log
    // instead, so each row checks both sides of the split.
    const struct {
        Fault fault;
        const char* shown;
        const char* logged;
    } cases[] = {
        {{.kind = Fault::Kind::drop}, kNoConnectionText, "NetworkError"},
        {{.kind = Fault::Kind::status, .status = 502}, kServiceUnavailableText, "status 502"},
        {{.kind = Fault::Kind::zeroB}, kSomethingWentWrongText, "SrpError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        idp.injectFault("InitiateAuth", c.fault);
        // Each row can start with a new view on the same state because a failed sign-in leaves the
        // step at signIn.
        auto& view = authenticator();
        TestWindow window(view);
        testing_support::typeInto(view, "signin-email", "ann@example.test");
        testing_support::typeInto(view, "signin-password", "Correct-horse-1");
        testing_support::click(view, "signin-submit");
        ASSERT_TRUE(pumpUntil([&] { return textOf(view, "signin-error") != "<none>"; }));
        EXPECT_EQ(textOf(view, "signin-error"), c.shown);
        // The capture runs on through all rows, so the pieces have to differ from row to row: a
        // repeated one would be found in the lines of an earlier row.
        EXPECT_NE(logs->all().find(c.logged), std::string::npos) << logs->all();
    }
}

TEST_F(AuthFormsOnIdentityTest, ResetSendsACodeToTheResolvedNameAndTheNewPasswordSignsIn) {
    idp.addUser({.email = "ann@example.test", .password = "Correct-horse-1"});
    backend.on("GET", kResolvePath, Reply::json(200, Json::object({{"username", "ann@example.test"}})));
    auto& view = authenticator();
    TestWindow window(view);
    // Goes through the form's own link, so the link's change of step is tested too.
    testing_support::click(view, "signin-forgot");
    waitForStep(AuthenticatorStep::resetPassword);
    testing_support::typeInto(view, "reset-email", "Ann@Example.test");
    testing_support::click(view, "reset-submit");
    waitForStep(AuthenticatorStep::confirmResetPassword);
    EXPECT_EQ(live->username(), "ann@example.test");
    const auto code = idp.lastEmailedCode("ann@example.test");
    ASSERT_TRUE(code.has_value());
    testing_support::typeInto(view, "confirm-reset-code", *code);
    testing_support::typeInto(view, "confirm-reset-password", "Battery-staple-2");
    testing_support::typeInto(view, "confirm-reset-password-confirm", "Battery-staple-2");
    testing_support::click(view, "confirm-reset-submit");
    waitForStep(AuthenticatorStep::signIn);
    // Signs in through the client and past the form, to show that the service now accepts the new
    // password. The state is expected to follow to signedIn all the same, so it must react to the
    // client's sign-in and not just to a form.
    EXPECT_TRUE(testing_support::runUntilComplete(client->signIn("ann@example.test", "Battery-staple-2")).isSignedIn);
    waitForStep(AuthenticatorStep::signedIn);
}

}  // namespace

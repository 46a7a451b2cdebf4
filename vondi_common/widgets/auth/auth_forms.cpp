/*
 * Builds the sign-in, sign-up and reset-password forms and turns failures of the identity service
 * into text for the screen. A submit refuses while busy, validates, locks the form, calls the
 * service held by the shared AuthenticatorState, then moves that state to the next step or shows
 * an error, and unlocks. Sign-in and reset first ask the backend for the account's user name,
 * while sign-up uses the normalised e-mail; either name is stored in the shared state before the
 * service call. Failures go through withoutSecrets for the log and friendlyAuthError for the form.
 */
#include "vondi_common/widgets/auth/auth_forms.h"

#include "engine/async/timer.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/auth/auth_form_parts.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/authenticator_state.h"

#include <gtkmm/separator.h>

#include <optional>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

using auth_form::Field;
using auth_form::FormView;
using auth_form::withoutSecrets;

constexpr const char* kUnsupportedStep = "This account requires an unsupported sign-in step.";

// The authenticator step for the identity service's next sign-in step; none
// for the passwordless steps this application does not offer.
struct Route {
    bool stay = false;        // done: the component follows the sign-in itself
    std::optional<AuthenticatorStep> step;
};

Route routeOf(identity::SignInStep next) {
    using S = identity::SignInStep;
    using A = AuthenticatorStep;
    // The switch has no default, so a compiler that checks enum switches can point out a step
    // added later. The return after it covers a value that matches no case and treats it as
    // unsupported, like chooseFirstFactor. SMS and TOTP codes share one step, while the e-mail
    // code goes to confirmSignInOtp.
    switch (next) {
    case S::selectMfaMethod: return {false, A::continueSignInWithMfaSelection};
    case S::selectMfaSetupMethod: return {false, A::continueSignInWithMfaSetupSelection};
    case S::setUpTotp: return {false, A::continueSignInWithTotpSetup};
    case S::setUpEmailMfa: return {false, A::continueSignInWithEmailMfaSetup};
    case S::chooseFirstFactor: return {false, std::nullopt};
    case S::confirmSmsCode: return {false, A::confirmSignInMfa};
    case S::confirmTotpCode: return {false, A::confirmSignInMfa};
    case S::confirmEmailCode: return {false, A::confirmSignInOtp};
    case S::newPasswordRequired: return {false, A::confirmSignInNewPassword};
    case S::customChallenge: return {false, A::confirmSignInCustomAuth};
    case S::confirmOtp: return {false, std::nullopt};
    case S::confirmPassword: return {false, std::nullopt};
    case S::resetPassword: return {false, A::resetPassword};
    case S::confirmSignUp: return {false, A::confirmSignUp};
    case S::done: return {true, std::nullopt};
    }
    return {false, std::nullopt};
}

Field emailField(const std::string& prefix) {
    return Field({.label = "Email", .name = prefix + "-email", .autofillHint = "email",
                  .validate = auth_form::validateEmail});
}

class ResolvingSignInForm : public FormView {
public:
    ResolvingSignInForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state, std::vector<AuthProvider> providers)
        : FormView(std::move(ref), "signin"), state_(std::move(state)) {
        notice_.set_name("signin-notice");
        notice_.set_xalign(0);
        notice_.set_line_wrap(true);
        notice_.set_margin_bottom(16);
        // Without this, a show_all on a parent would reveal the label even when there is no
        // notice; its visibility is left to the listener in onMount and to submit.
        notice_.set_no_show_all(true);
        applyThemeRole(GTK_WIDGET(notice_.gobj()), ThemeRole::onSurfaceVariant);
        pack_start(notice_, false, false);
        email_.widget().set_margin_bottom(12);
        pack_start(email_.widget(), false, false);
        pack_start(password_.widget(), false, false);
        auto& forgot = textButton("Forgot password?", "signin-forgot");
        forgot.set_halign(Gtk::ALIGN_END);
        pack_start(forgot, false, false);
        pack_start(errorLine(), false, false);
        auto& submit = mainButton("Sign in");
        pack_start(submit, false, false);
        // With no providers, neither the "or" divider nor the buttons are built. The initialiser
        // list moved state into state_, so the body has to use the member; the parameter is null
        // by now.
        if (!providers.empty()) {
            auto* divider = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            divider->set_margin_top(16);
            divider->set_margin_bottom(12);
            auto* left = Gtk::manage(new Gtk::Separator());
            auto* right = Gtk::manage(new Gtk::Separator());
            left->set_valign(Gtk::ALIGN_CENTER);
            right->set_valign(Gtk::ALIGN_CENTER);
            auto* orText = Gtk::manage(new Gtk::Label("or"));
            applyThemeRole(GTK_WIDGET(orText->gobj()), ThemeRole::onSurfaceVariant);
            divider->pack_start(*left, true, true);
            divider->pack_start(*orText, false, false);
            divider->pack_start(*right, true, true);
            pack_start(*divider, false, false);
            pack_start(*createSocialSignInButtons(state_, providers), false, false);
        }
        // toggle() gives a pointer that is used unchecked, so this relies on password_ being
        // declared with .toggle = true. hidden_ starts as true to match .secret, and the first
        // click therefore shows the text.
        password_.toggle()->signal_clicked().connect([this] {
            hidden_ = !hidden_;
            password_.setHidden(hidden_);
        });
        forgot.signal_clicked().connect([this] { state_->changeStep(AuthenticatorStep::resetPassword); });
        submit.signal_clicked().connect([this] { spawn(this->submit()); });
        password_.entry().signal_activate().connect([this] { spawn(this->submit()); });
    }

protected:
    void onMount() override {
        // Fires at once with the current value, since a notice set before the form was mounted
        // would otherwise not be seen. An empty optional hides the label as well as clearing its
        // text.
        listen(
            signInNoticeProvider,
            [this](const std::optional<std::string>& notice) {
                notice_.set_text(notice.value_or(""));
                notice_.set_visible(notice.has_value());
            },
            {.fireImmediately = true});
    }

private:
    engine::Future<void> submit() {
        // busy() is tested first, so a second submit returns before it touches the fields'
        // messages. No co_await stands between this test and setBusy(true), so a click and an
        // Enter key handled on the UI thread cannot both get through.
        if (busy() || !validateAll({&email_, &password_})) co_return;
        setBusy(true);
        setError(std::nullopt);
        notice_.hide();
        const std::string email = email_.text();
        const std::string password = password_.text();
        try {
            // This lookup has its own limit of 3 s and runs before the 30 s limit below starts, so
            // a slow backend can stretch the whole attempt to about 33 s. It falls back to the
            // typed e-mail instead of throwing.
            const std::string username = co_await resolveCognitoUsername(email);
            state_->setUsername(username);
            auto service = state_->serviceHandle();
            // The time limit cancels the sign-in itself: one that answers later signs nobody in.
            const auto result =
                co_await engine::withTimeout(kSignInLimit, [service, username, password](engine::AbortSignal cancel) {
                    return service->signIn(username, password, std::move(cancel));
                });
            routeNextStep(result.nextStep);
        } catch (...) {
            const auto error = std::current_exception();
            logWarning(withoutSecrets("SharedLoginScreen: sign-in failed: " + errorText(error),
                                      {email, std::string(trimWhitespace(email)), password}));
            setError(friendlyAuthError(error));
        }
        // Reached after success and failure alike, because the catch block swallows what was
        // thrown; an early return inside the try would leave the form locked.
        setBusy(false);
    }

    // Ends a sign-in call that did not throw, in one of three ways: done changes nothing here, a
    // step without a page shows the unsupported text, and any other step moves the state on. For
    // example, confirmTotpCode leads to confirmSignInMfa, while confirmOtp has no step and ends in
    // the error line.
    void routeNextStep(identity::SignInStep next) {
        const Route route = routeOf(next);
        if (route.stay) return;
        if (!route.step) {
            setError(std::string(kUnsupportedStep));
            return;
        }
        state_->changeStep(*route.step, false);
    }

    std::shared_ptr<AuthenticatorState> state_;
    bool hidden_ = true;
    Gtk::Label notice_;
    Field email_ = emailField("signin");
    Field password_{{.label = "Password",
                     .name = "signin-password",
                     .autofillHint = "password",
                     .secret = true,
                     .toggle = true,
                     .validate = [](const std::string& t) { return auth_form::required(t, "Enter your password"); }}};
};

// The sign-up form. The normalised e-mail serves both as the user name and as the "email"
// attribute, so the two cannot differ by what normalizeAuthEmail changes.
class NormalizingSignUpForm : public FormView {
public:
    NormalizingSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state)
        : FormView(std::move(ref), "signup"), state_(std::move(state)) {
        set_spacing(12);
        pack_start(email_.widget(), false, false);
        pack_start(password_.widget(), false, false);
        pack_start(confirm_.widget(), false, false);
        auto& error = errorLine();
        auto& submit = mainButton("Sign up");
        auto* tail = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        tail->pack_start(error, false, false);
        tail->pack_start(submit, false, false);
        pack_start(*tail, false, false);
        // One eye button drives both password fields, so they are shown and hidden together;
        // confirm_ is declared without a toggle of its own.
        password_.toggle()->signal_clicked().connect([this] {
            hidden_ = !hidden_;
            password_.setHidden(hidden_);
            confirm_.setHidden(hidden_);
        });
        submit.signal_clicked().connect([this] { spawn(this->submit()); });
        confirm_.entry().signal_activate().connect([this] { spawn(this->submit()); });
    }

private:
    engine::Future<void> submit() {
        if (busy() || !validateAll({&email_, &password_, &confirm_})) co_return;
        setBusy(true);
        setError(std::nullopt);
        const std::string typed = email_.text();
        const std::string password = password_.text();
        const std::string email = normalizeAuthEmail(typed);
        try {
            state_->setUsername(email);
            const auto result = co_await state_->service().signUp(email, password, {{"email", email}});
            if (result.nextStep == identity::SignUpStep::confirmSignUp) {
                state_->changeStep(AuthenticatorStep::confirmSignUp, false);
            }
        } catch (...) {
            const auto error = std::current_exception();
            // The address is listed as typed, as normalised for the service, and trimmed, since
            // these spellings may differ and a match on one need not cover the rest.
            logWarning(withoutSecrets("SharedLoginScreen: sign-up failed: " + errorText(error),
                                      {typed, email, std::string(trimWhitespace(typed)), password}));
            setError(friendlyAuthError(error));
        }
        setBusy(false);
    }

    std::shared_ptr<AuthenticatorState> state_;
    bool hidden_ = true;
    Field email_ = emailField("signup");
    Field password_{{.label = "Password",
                     .name = "signup-password",
                     .autofillHint = "newPassword",
                     .secret = true,
                     .toggle = true,
                     .validate = [](const std::string& t) -> std::optional<std::string> {
                         // Counts characters, not bytes, because size() would overstate text
                         // outside ASCII: "pässwör" is 9 bytes in UTF-8 but 7 characters, so it is
                         // refused.
                         if (g_utf8_strlen(t.c_str(), static_cast<gssize>(t.size())) < 8) {
                             return std::string("Password must be at least 8 characters");
                         }
                         return std::nullopt;
                     }}};
    // Must stay declared after password_: members are initialised in declaration order, and
    // matchesPassword is handed a reference to that field.
    Field confirm_{{.label = "Confirm password",
                    .name = "signup-confirm",
                    .autofillHint = "newPassword",
                    .secret = true,
                    .validate = auth_form::matchesPassword(password_)}};
};

// The reset form. It stores the resolved user name before asking for the code, so the shared state
// names the same account as the request when the confirmation step begins.
class ResolvingResetPasswordForm : public FormView {
public:
    ResolvingResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state)
        : FormView(std::move(ref), "reset"), state_(std::move(state)) {
        email_.widget().set_margin_bottom(12);
        pack_start(email_.widget(), false, false);
        pack_start(errorLine(), false, false);
        auto& submit = mainButton("Send reset code");
        pack_start(submit, false, false);
        auto& back = textButton("Back to sign in", "reset-back");
        back.set_margin_top(8);
        pack_start(back, false, false);
        submit.signal_clicked().connect([this] { spawn(this->submit()); });
        email_.entry().signal_activate().connect([this] { spawn(this->submit()); });
        back.signal_clicked().connect([this] { state_->changeStep(AuthenticatorStep::signIn); });
    }

private:
    engine::Future<void> submit() {
        if (busy() || !validateAll({&email_})) co_return;
        setBusy(true);
        setError(std::nullopt);
        const std::string email = email_.text();
        try {
            const std::string username = co_await resolveCognitoUsername(email);
            state_->setUsername(username);
            co_await state_->service().resetPassword(username);
            state_->changeStep(AuthenticatorStep::confirmResetPassword, false);
        } catch (...) {
            const auto error = std::current_exception();
            logWarning(withoutSecrets("SharedLoginScreen: reset password failed: " + errorText(error),
                                      {email, std::string(trimWhitespace(email))}));
            setError(friendlyAuthError(error));
        }
        setBusy(false);
    }

    std::shared_ptr<AuthenticatorState> state_;
    Field email_ = emailField("reset");
};

}  // namespace

// Tries to swap the e-mail for the backend's user name and treats other outcomes as "use what was
// typed": a status other than 200, a body that does not parse, a missing or blank username, or a
// thrown error such as a timeout. An empty address returns without a request. The parameter is by
// value so the coroutine frame owns it across the co_await, where a reference to a caller's
// temporary could dangle.
engine::Future<std::string> resolveCognitoUsername(std::string email) {
    const std::string trimmed(trimWhitespace(email));
    if (trimmed.empty()) co_return trimmed;
    try {
        http_io::Request request{"GET",
                                 apiUrl({"public", "auth", "resolve-username"}, {{"email", trimmed}}),
                                 {},
                                 std::nullopt,
                                 std::nullopt,
                                 0};
        http_io::Options options;
        options.timeout = kResolveUsernameLimit;
        const auto reply = co_await http_io::send(http_io::createPlatformClient(), std::move(request), options);
        if (reply.status == 200) {
            const std::string_view body(reinterpret_cast<const char*>(reply.body.data()), reply.body.size());
            const Json json = Json::parse(body, JsonLimits{.maxDepth = 32});
            if (const Json* username = json.is_object() ? json.findMember("username") : nullptr;
                username && username->is_string()) {
                const std::string name(trimWhitespace(username->get<std::string>()));
                if (!name.empty()) co_return name;
            }
        }
        // Also reached after a 200 whose username is missing, not a string or blank, so "returned
        // 200" in the log means the answer held no usable name.
        logWarning("SharedLoginScreen: resolve-username returned " + std::to_string(reply.status) +
                   ", falling back to typed email");
    } catch (...) {
        logWarning(withoutSecrets("SharedLoginScreen: resolve-username failed, falling back to typed email: " +
                                      errorText(std::current_exception()),
                                  {email, trimmed}));
    }
    co_return trimmed;
}

// Sorts by the exception's type string, and the order counts: "HTTP_503" matches the HTTP_5 prefix
// first and reads as service unavailable, while "HTTP_404" falls to the general HTTP_ check at the
// end. A type that matches nothing gives none, which tells the caller to use the exception's own
// message.
std::optional<std::string> plainIdentityFailureText(const IdentityException& error) {
    const std::string& type = error.type();
    if (type == "NetworkError") return std::string(kNoConnectionText);
    if (type == kExpiredTokenType) return std::string(kSessionExpiredText);
    if (type == "InternalErrorException" || type == "ServiceUnavailableException" ||
        type == "TooManyRequestsException" || type.rfind("HTTP_5", 0) == 0) {
        return std::string(kServiceUnavailableText);
    }
    // Our own reading of the exchange, and the service refusing the request's form:
    // nothing a person can act on beyond trying again.
    static const char* const protocol[] = {"InvalidResponseException", "SrpError", "UnsupportedChallengeException",
                                           "CredentialStoreError",     "CallbackListenerError", "SerializationException",
                                           "UnknownOperationException", "ResourceNotFoundException", "InvalidAction"};
    for (const char* name : protocol) {
        if (type == name) return std::string(kSomethingWentWrongText);
    }
    if (type.rfind("HTTP_", 0) == 0) return std::string(kSomethingWentWrongText);
    return std::nullopt;
}

// error must not be null, since rethrowing a null exception_ptr is undefined; the forms pass
// std::current_exception() from inside a catch block. Rethrowing recovers the type so the handlers
// below can choose a text.
std::string friendlyAuthError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::TimeoutError&) {
        return "Sign-in timed out. Please reload and try again.";
    } catch (const IdentityException& e) {
        // Both refusals get the same text, so it does not tell whether the address has an account.
        // The test comes before plainIdentityFailureText, which knows neither type and would let
        // the service's message through.
        if (e.type() == "UserNotFoundException" || e.type() == "NotAuthorizedException") {
            return "Incorrect email or password.";
        }
        return plainIdentityFailureText(e).value_or(e.message());
    } catch (...) {
        return std::string(kSomethingWentWrongText);
    }
}

// The form is managed, so the container it is added to owns and deletes it; the caller must add it
// to one and not delete it. The same goes for the two functions below.
Gtk::Widget* createResolvingSignInForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state,
                                       std::vector<AuthProvider> socialProviders) {
    return Gtk::manage(new ResolvingSignInForm(std::move(ref), std::move(state), std::move(socialProviders)));
}

Gtk::Widget* createNormalizingSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state) {
    return Gtk::manage(new NormalizingSignUpForm(std::move(ref), std::move(state)));
}

Gtk::Widget* createResolvingResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state) {
    return Gtk::manage(new ResolvingResetPasswordForm(std::move(ref), std::move(state)));
}

}  // namespace vondi

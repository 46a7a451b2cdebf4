/*
 * Holds the current sign-in step with its user name and attributes, and tells listeners of each
 * change. Once started, it follows the service's sign-in events and asks for the current user;
 * whichever answers first moves it off the loading step. Hosted provider sign-ins run one at a
 * time through a replaceable abort controller. The coroutines hold a shared reference to the state
 * while they wait, so it must be owned by a shared_ptr, as create arranges.
 */
#include "vondi_common/widgets/auth/authenticator_state.h"

#include "engine/async/abort.h"
#include "engine/async/listenable.h"
#include "vondi_common/widgets/auth/auth_service.h"

#include <stdexcept>
#include <utility>

namespace vondi {

std::string_view authenticatorStepName(AuthenticatorStep step) {
    // There is no default case, so a compiler can warn when a new step lacks a name. The returned
    // views point at literals and stay valid.
    switch (step) {
    case AuthenticatorStep::loading: return "loading";
    case AuthenticatorStep::onboarding: return "onboarding";
    case AuthenticatorStep::signIn: return "signIn";
    case AuthenticatorStep::signUp: return "signUp";
    case AuthenticatorStep::confirmSignUp: return "confirmSignUp";
    case AuthenticatorStep::resetPassword: return "resetPassword";
    case AuthenticatorStep::confirmResetPassword: return "confirmResetPassword";
    case AuthenticatorStep::continueSignInWithMfaSelection: return "continueSignInWithMfaSelection";
    case AuthenticatorStep::continueSignInWithMfaSetupSelection: return "continueSignInWithMfaSetupSelection";
    case AuthenticatorStep::continueSignInWithTotpSetup: return "continueSignInWithTotpSetup";
    case AuthenticatorStep::continueSignInWithEmailMfaSetup: return "continueSignInWithEmailMfaSetup";
    case AuthenticatorStep::confirmSignInMfa: return "confirmSignInMfa";
    case AuthenticatorStep::confirmSignInNewPassword: return "confirmSignInNewPassword";
    case AuthenticatorStep::confirmSignInCustomAuth: return "confirmSignInCustomAuth";
    case AuthenticatorStep::confirmSignInOtp: return "confirmSignInOtp";
    case AuthenticatorStep::verifyUser: return "verifyUser";
    case AuthenticatorStep::confirmVerifyUser: return "confirmVerifyUser";
    case AuthenticatorStep::signedIn: return "signedIn";
    }
    return "?";
}

std::shared_ptr<AuthenticatorState> AuthenticatorState::create(std::shared_ptr<AuthService> service) {
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<AuthenticatorState>(new AuthenticatorState(std::move(service)));
}

AuthenticatorState::AuthenticatorState(std::shared_ptr<AuthService> service)
    : service_(std::move(service)), changes_(std::make_unique<engine::ChangeNotifier>()) {
    // Refusing null here lets service() and the methods below dereference service_ without a
    // check.
    if (!service_) throw std::invalid_argument("AuthenticatorState needs an identity adapter");
}

// Defined here because the header only forward-declares ChangeNotifier, and its unique_ptr needs
// the complete type to delete it.
AuthenticatorState::~AuthenticatorState() = default;

void AuthenticatorState::setUsername(std::string username) {
    username_ = std::move(username);
    notify();
}

// Data and step are settled before the notification, so listeners see them together. Changing to
// the step already shown still raises the generation and so counts as a new step.
void AuthenticatorState::changeStep(AuthenticatorStep step, bool clearAttributes) {
    if (clearAttributes) {
        username_.clear();
        attributes_.clear();
    }
    step_ = step;
    ++stepGeneration_;
    notify();
}

std::optional<std::string> AuthenticatorState::attribute(const std::string& key) const {
    auto it = attributes_.find(key);
    // An absent key gives nullopt, while a stored empty string comes back as an empty string.
    if (it == attributes_.end()) return std::nullopt;
    return it->second;
}

void AuthenticatorState::setAttribute(const std::string& key, std::string value) {
    attributes_[key] = std::move(value);
    notify();
}

engine::Subscription AuthenticatorState::listen(std::function<void()> onChange) {
    return changes_->addListener(std::move(onChange));
}

void AuthenticatorState::notify() { changes_->notifyListeners(); }

void AuthenticatorState::start() {
    if (started_) return;
    started_ = true;
    // The state owns this subscription; a strong capture would form a cycle and keep the state
    // alive for good.
    std::weak_ptr<AuthenticatorState> weak = weak_from_this();
    events_ = std::make_unique<engine::Subscription>(service_->authEvents().listen([weak](const AuthHubEvent& event) {
        auto self = weak.lock();
        if (!self) return;
        if (event.eventName == "SIGNED_IN") {
            // Skipped when already signed in, so a repeated event does not rebuild the signed-in
            // view.
            if (self->step_ != AuthenticatorStep::signedIn) self->changeStep(AuthenticatorStep::signedIn);
        } else if (event.eventName == "SIGNED_OUT" || event.eventName == "SESSION_EXPIRED") {
            // Only a signed-in state falls back. Someone halfway through confirming a sign-up
            // keeps the form and the pending user name.
            if (self->step_ == AuthenticatorStep::signedIn) self->changeStep(AuthenticatorStep::signIn);
        }
    }));
    engine::unawaited(loadInitial());
}

engine::Future<void> AuthenticatorState::loadInitial() {
    // Keeps the state alive across the wait, even if its last outside owner lets go.
    auto self = shared_from_this();
    std::optional<AuthUser> user;
    try {
        user = co_await service_->currentUser();
    } catch (...) {
        // The failure leaves user empty, which leads to the sign-in step below.
        reportException(std::current_exception());
    }
    // A sign-in event may have moved on meanwhile.
    if (step_ != AuthenticatorStep::loading) co_return;
    changeStep(user ? AuthenticatorStep::signedIn : AuthenticatorStep::signIn);
}

void AuthenticatorState::reportException(std::exception_ptr error) const {
    if (onException_) onException_(std::move(error));
}

void AuthenticatorState::signInWithProvider(AuthProvider provider, ExceptionHandler onFailure) {
    engine::unawaited(runProviderSignIn(provider, std::move(onFailure)));
}

void AuthenticatorState::cancelPending() {
    // Does nothing when no provider sign-in was ever started.
    if (pending_) pending_->abort("The sign-in was cancelled");
}

engine::Future<void> AuthenticatorState::runProviderSignIn(AuthProvider provider, ExceptionHandler onFailure) {
    auto self = shared_from_this();
    // The earlier attempt is aborted before its controller is replaced; afterwards nothing here
    // could reach it.
    cancelPending();
    pending_ = std::make_unique<engine::AbortController>();
    std::exception_ptr failure;
    try {
        const auto result = co_await service_->signInWithProvider(provider, pending_->signal());
        // The SIGNED_IN event may already have changed the step during the wait; the check avoids
        // a second change. A result that is not signed in leaves the step as it is.
        if (result.isSignedIn && step_ != AuthenticatorStep::signedIn) changeStep(AuthenticatorStep::signedIn);
    } catch (const engine::AbortedError&) {
        // Cancelled by a newer attempt or the page going: nothing to tell.
        reportException(std::current_exception());
        // Returning here leaves onFailure uncalled, so a cancelled attempt shows no error text on
        // the page.
        co_return;
    } catch (...) {
        // Kept so that the handlers run after the catch block has ended.
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportException(failure);
    if (onFailure) onFailure(failure);
}

}  // namespace vondi

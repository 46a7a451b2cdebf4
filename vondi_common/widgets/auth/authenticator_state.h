#pragma once

// The authenticator's state machine: the current step, the pending user
// name and the entered form attributes, over one identity adapter. Views
// change the step through it; whoever listens is told of every change.

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "vondi_common/utils/auth_utils.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class ChangeNotifier;
}

namespace vondi {

class AuthService;

enum class AuthenticatorStep {
    loading,
    onboarding,
    signIn,
    signUp,
    confirmSignUp,
    resetPassword,
    confirmResetPassword,
    continueSignInWithMfaSelection,
    continueSignInWithMfaSetupSelection,
    continueSignInWithTotpSetup,
    continueSignInWithEmailMfaSetup,
    confirmSignInMfa,
    confirmSignInNewPassword,
    confirmSignInCustomAuth,
    confirmSignInOtp,
    verifyUser,
    confirmVerifyUser,
    signedIn,
};

std::string_view authenticatorStepName(AuthenticatorStep step);

class AuthenticatorState : public std::enable_shared_from_this<AuthenticatorState> {
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    static std::shared_ptr<AuthenticatorState> create(std::shared_ptr<AuthService> service);
    ~AuthenticatorState();

    AuthenticatorStep currentStep() const { return step_; }
    const std::string& username() const { return username_; }
    void setUsername(std::string username);

    // The default clears the pending user name and the other form
    // attributes; the forms that carry a user name on keep them.
    void changeStep(AuthenticatorStep step, bool clearAttributes = true);

    // Form attributes that outlive a form (the code of a confirmation).
    std::optional<std::string> attribute(const std::string& key) const;
    void setAttribute(const std::string& key, std::string value);

    AuthService& service() const { return *service_; }
    std::shared_ptr<AuthService> serviceHandle() const { return service_; }

    // Told of every change of step, user name or attribute.
    engine::Subscription listen(std::function<void()> onChange);
    // How many step changes so far (a view can tell a new step from an update).
    std::uint64_t stepGeneration() const { return stepGeneration_; }

    // The initial load: asks the adapter for a signed-in user (signed in,
    // else the sign-in step) and follows its sign-in events from then on.
    // Once only; a failure to ask leads to the sign-in step.
    void start();
    bool started() const { return started_; }

    // Where the component's own failures go (social sign-in, standard forms).
    void setExceptionHandler(ExceptionHandler handler) { onException_ = std::move(handler); }
    void reportException(std::exception_ptr error) const;

    // Starts the hosted sign-in page for provider; failures are reported, and handed to
    // onFailure too (a cancel is none), so the page that started it can say what happened.
    void signInWithProvider(AuthProvider provider, ExceptionHandler onFailure = {});
    // Stops a hosted sign-in that is still waiting (the screen went away).
    void cancelPending();

private:
    explicit AuthenticatorState(std::shared_ptr<AuthService> service);
    void notify();
    engine::Future<void> loadInitial();
    engine::Future<void> runProviderSignIn(AuthProvider provider, ExceptionHandler onFailure);

    std::shared_ptr<AuthService> service_;
    std::unique_ptr<engine::ChangeNotifier> changes_;
    AuthenticatorStep step_ = AuthenticatorStep::loading;
    std::uint64_t stepGeneration_ = 0;
    std::string username_;
    std::map<std::string, std::string> attributes_;
    bool started_ = false;
    ExceptionHandler onException_;
    std::unique_ptr<engine::Subscription> events_;
    std::unique_ptr<engine::AbortController> pending_;
};

}  // namespace vondi

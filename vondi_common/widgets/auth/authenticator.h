#pragma once

// The authenticator component: it runs the sign-in state machine, asks its
// step builder for the view of each step (none: it shows its own), offers
// the standard confirm-sign-up and confirm-reset forms and the social
// sign-in buttons, and shows the signed-in child once a user is signed in.

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/widgets/auth/authenticator_state.h"

#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vondi {

struct AuthenticatorOptions {
    // None: the component makes its own over defaultAuthService().
    std::shared_ptr<AuthenticatorState> stateMachine{};
    // The view of a step, or nullptr for the component's own.
    std::function<Gtk::Widget*(const std::shared_ptr<AuthenticatorState>&)> stepBuilder{};
    // Failures of the component's own operations (social sign-in, standard forms).
    std::function<void(std::exception_ptr)> onException{};
    // The view once signed in.
    std::function<Gtk::Widget*()> signedInBuilder{};
};

class Authenticator : public engine::ui::View<Gtk::Box> {
public:
    Authenticator(engine::Ref ref, AuthenticatorOptions options);
    ~Authenticator() override;

    const std::shared_ptr<AuthenticatorState>& state() const { return state_; }

protected:
    void onMount() override;

private:
    void showCurrentStep();
    void showQueuedStep();
    Gtk::Widget* ownView(AuthenticatorStep step);

    AuthenticatorOptions options_;
    std::shared_ptr<AuthenticatorState> state_;
    std::uint64_t shownGeneration_ = 0;
    bool rebuildQueued_ = false;
    Gtk::Widget* content_ = nullptr;
    engine::Subscription stateSubscription_;
    engine::Subscription loadingSpinner_;
};

// The standard forms of the component: "confirm-signup-…" (code, resend,
// back to sign in) and "confirm-reset-…" (code, new password and its
// confirmation, submit, back to sign in), working on the pending user name.
Gtk::Widget* createConfirmSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state);
Gtk::Widget* createConfirmResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state);

// One button per provider ("social-apple", "social-google" …) starting the
// hosted sign-in page for it.
Gtk::Widget* createSocialSignInButtons(std::shared_ptr<AuthenticatorState> state,
                                       const std::vector<AuthProvider>& providers);

}  // namespace vondi

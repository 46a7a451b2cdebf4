#pragma once

// The two pages that take the e-mailed 6-digit code of a new account:
// VerificationForm right after the sign-up form, CustomConfirmSignUpForm as
// the sign-in flow's confirm-sign-up step. Submit and resend each have their
// own busy flag and disable only their own button.

#include "app/core/auth/auth_page_parts.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace vondi {
class AuthService;
}

namespace quillory {

// Widgets: "verify-title", "verify-subtitle", "verify-error", "verify-code",
// "verify-submit", "verify-resend", "verify-resend-progress", "verify-signin".
class VerificationForm : public engine::ui::View<Gtk::Box> {
public:
    VerificationForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service, std::string email,
                     std::function<void()> onVerified, std::function<void()> onSignInRequested);

    bool verifying() const { return verifying_; }
    bool resending() const { return resending_; }

    engine::Future<void> handleVerification();
    engine::Future<void> handleResendCode();

private:
    void setError(std::optional<std::string> text) { error_.setText(text); }
    void setResending(bool resending);

    std::shared_ptr<vondi::AuthService> service_;
    std::string email_;
    std::function<void()> onVerified_;
    std::function<void()> onSignInRequested_;
    bool verifying_ = false;
    bool resending_ = false;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 0};
    AuthErrorBox error_{"verify-error", AuthErrorBox::Look::tinted};
    AuthTextField code_;
    AuthBusyButton verify_{"Verify", "verify-submit"};
    Gtk::Stack resendSlot_;
    Gtk::Button* resend_ = nullptr;
};

// Widgets: "confirm-title", "confirm-subtitle", "confirm-error", "confirm-email"
// (read-only), "confirm-code", their "-message" lines, "confirm-submit",
// "confirm-resend", "confirm-back".
class CustomConfirmSignUpForm : public engine::ui::View<Gtk::Box> {
public:
    CustomConfirmSignUpForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service, std::string username,
                            std::function<void()> onConfirmed, std::function<void()> onBackToSignUp);

    bool confirming() const { return confirming_; }
    bool resending() const { return resending_; }

    engine::Future<void> handleConfirmSignUp();
    engine::Future<void> handleResendCode();

    // The checks of the two fields, as shown under them.
    static std::optional<std::string> checkEmail(const std::string& text);
    static std::optional<std::string> checkCode(const std::string& text);

private:
    void showLogo(bool wide);
    void setError(std::optional<std::string> text) { error_.setText(text); }

    std::shared_ptr<vondi::AuthService> service_;
    std::function<void()> onConfirmed_;
    std::function<void()> onBackToSignUp_;
    bool confirming_ = false;
    bool resending_ = false;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box logoSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    AuthErrorBox error_{"confirm-error", AuthErrorBox::Look::card};
    AuthTextField email_;
    AuthTextField code_;
    AuthBusyButton confirm_{"Confirm Account", "confirm-submit"};
    AuthBusyButton resend_{"Resend Code", "confirm-resend", AuthBusyButton::Kind::outlined};
};

}  // namespace quillory

#pragma once

// The sign-up page: the person's details sent as user attributes with the
// identity client's sign-up; when the service wants the e-mailed code the
// verification form takes the page. The owner decides what follows.

#include "app/core/auth/auth_page_parts.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/countries.h"

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class ComboBoxText;
class EntryBuffer;
class Label;
}  // namespace Gtk

namespace vondi {
class AuthService;
class PhoneNumberField;
}  // namespace vondi

namespace quillory {

class VerificationForm;

// Widgets: "signup-first-name", "signup-last-name", "signup-email", the phone
// field ("phone-number-code", "phone-number-digits", "phone-number-error"),
// "signup-country" with "signup-country-message", "signup-address",
// "signup-postcode", "signup-tax-number", "signup-password",
// "signup-confirm-password", each entry's "-message", "signup-error",
// "signup-privacy", "signup-submit", "signup-signin"; then the verification form.
class CustomSignUpForm : public engine::ui::View<Gtk::Box> {
public:
    CustomSignUpForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service,
                     std::function<void(const std::string& email)> onSignUpComplete,
                     std::function<void()> onSignInRequested);
    ~CustomSignUpForm() override;

    bool busy() const { return busy_; }
    bool verificationPending() const { return verificationPending_; }
    std::optional<vondi::Country> selectedCountry() const { return country_; }
    std::optional<vondi::CountryCallingCode> selectedCallingCode() const { return callingCode_; }

    engine::Future<void> handleSignUp();
    engine::Future<void> openPrivacyPolicy();

private:
    void arrangeContactRow(bool wide);
    void selectCountry(std::optional<vondi::Country> country);
    bool validate();
    void showVerification();

    std::shared_ptr<vondi::AuthService> service_;
    std::function<void(const std::string&)> onSignUpComplete_;
    std::function<void()> onSignInRequested_;
    std::optional<vondi::Country> country_;
    std::optional<vondi::CountryCallingCode> callingCode_;
    bool busy_ = false;
    bool verificationPending_ = false;
    std::string pendingEmail_;

    Gtk::Stack pages_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 0};
    AuthErrorBox error_{"signup-error", AuthErrorBox::Look::tinted};
    AuthTextField firstName_;
    AuthTextField lastName_;
    AuthTextField email_;
    Glib::RefPtr<Gtk::EntryBuffer> phone_;
    vondi::PhoneNumberField* phoneField_ = nullptr;
    Gtk::Box countryBox_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ComboBoxText* countryPicker_ = nullptr;
    Gtk::Label* countryMessage_ = nullptr;
    Gtk::Box contactRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
    AuthTextField address_;
    AuthTextField postcode_;
    AuthTextField taxNumber_;
    AuthTextField password_;
    AuthTextField confirmPassword_;
    AuthBusyButton submit_{"Create Account", "signup-submit"};
    bool fillingCountries_ = false;
    bool wide_ = true;
};

}  // namespace quillory

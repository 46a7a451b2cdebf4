#include "app/core/auth/signup_form.h"

#include "app/core/auth/confirmation_forms.h"
#include "app/core/build_context_extensions.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/phone_number_field.h"

#include <gdkmm/cursor.h>
#include <glib.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <utility>
#include <vector>

namespace quillory {

namespace {

Gtk::Widget& signUpGap(int height) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(-1, height);
    return *box;
}

std::size_t signUpCharacterCount(const std::string& text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

}  // namespace

CustomSignUpForm::CustomSignUpForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service,
                                   std::function<void(const std::string&)> onSignUpComplete,
                                   std::function<void()> onSignInRequested)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      onSignUpComplete_(std::move(onSignUpComplete)),
      onSignInRequested_(std::move(onSignInRequested)),
      firstName_({.label = "First Name", .name = "signup-first-name"}),
      lastName_({.label = "Last Name", .name = "signup-last-name"}),
      email_({.label = "Email", .name = "signup-email", .required = true, .purpose = Gtk::INPUT_PURPOSE_EMAIL}),
      phone_(Gtk::EntryBuffer::create()),
      address_({.label = "Address", .name = "signup-address"}),
      postcode_({.label = "Postcode", .name = "signup-postcode", .required = true}),
      taxNumber_({.label = "Tax Number (Optional)", .name = "signup-tax-number"}),
      password_({.label = "Password", .name = "signup-password", .required = true, .secret = true}),
      confirmPassword_(
          {.label = "Confirm Password", .name = "signup-confirm-password", .required = true, .secret = true}) {
    set_name("custom-signup-form");
    set_hexpand(true);
    set_vexpand(true);
    form_.get_style_context()->add_class("quillory-auth-form");

    auto* logo = buildAuthLogo(48, 32);
    logo->set_halign(Gtk::ALIGN_CENTER);
    form_.pack_start(*logo, false, false);
    form_.pack_start(signUpGap(24), false, false);
    auto* title = Gtk::manage(new Gtk::Label("Create Account"));
    title->set_name("signup-title");
    title->get_style_context()->add_class("auth-title");
    form_.pack_start(*title, false, false);
    form_.pack_start(signUpGap(8), false, false);
    auto* subtitle = Gtk::manage(new Gtk::Label("Join the building assessment revolution"));
    subtitle->set_name("signup-subtitle");
    subtitle->get_style_context()->add_class("auth-subtitle");
    subtitle->set_line_wrap(true);
    subtitle->set_justify(Gtk::JUSTIFY_CENTER);
    vondi::applyThemeRole(GTK_WIDGET(subtitle->gobj()), vondi::ThemeRole::onSurfaceVariant);
    form_.pack_start(*subtitle, false, false);
    form_.pack_start(signUpGap(24), false, false);
    error_.set_margin_bottom(16);
    form_.pack_start(error_, false, false);

    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    names->set_homogeneous(true);
    names->pack_start(firstName_.widget(), true, true);
    names->pack_start(lastName_.widget(), true, true);
    form_.pack_start(*names, false, false);
    form_.pack_start(signUpGap(16), false, false);
    form_.pack_start(email_.widget(), false, false);
    form_.pack_start(signUpGap(16), false, false);

    phoneField_ = Gtk::manage(new vondi::PhoneNumberField(
        phone_, std::optional<vondi::CountryCallingCode>(), [this](vondi::CountryCallingCode code) {
            callingCode_ = code;
            phoneField_->setSelectedCode(code);
        }));
    // Half a row wide beside the country picker: the digits field may shrink.
    phoneField_->digitsEntry().set_width_chars(6);
    auto* countryCaption = Gtk::manage(new Gtk::Label());
    countryCaption->set_xalign(0);
    countryCaption->set_name("signup-country-label");
    countryCaption->get_style_context()->add_class("auth-caption");
    setRequiredCaption(*countryCaption, "Country");
    countryPicker_ = Gtk::manage(new Gtk::ComboBoxText());
    countryPicker_->set_name("signup-country");
    fillingCountries_ = true;
    countryPicker_->append("", "Select country");
    for (vondi::Country country : vondi::Country::values()) {
        countryPicker_->append(std::string(country.code()), std::string(country.displayName()));
    }
    countryPicker_->set_active_id("");
    fillingCountries_ = false;
    countryPicker_->signal_changed().connect([this] {
        if (fillingCountries_) return;
        const std::string id = countryPicker_->get_active_id();
        if (id.empty()) {
            selectCountry(std::nullopt);
            return;
        }
        for (vondi::Country country : vondi::Country::values()) {
            if (country.code() == id) {
                selectCountry(country);
                return;
            }
        }
    });
    countryMessage_ = Gtk::manage(new Gtk::Label());
    countryMessage_->set_name("signup-country-message");
    countryMessage_->set_xalign(0);
    countryMessage_->set_no_show_all(true);
    vondi::applyThemeRole(GTK_WIDGET(countryMessage_->gobj()), vondi::ThemeRole::error);
    countryBox_.pack_start(*countryCaption, false, false);
    countryBox_.pack_start(*countryPicker_, false, false);
    countryBox_.pack_start(*countryMessage_, false, false);
    contactRow_.pack_start(*phoneField_, true, true);
    contactRow_.pack_start(countryBox_, true, true);
    form_.pack_start(contactRow_, false, false);
    form_.pack_start(signUpGap(16), false, false);

    // Address takes two thirds of the row, the postcode one third.
    auto* place = Gtk::manage(new Gtk::Grid());
    place->set_column_homogeneous(true);
    place->set_column_spacing(12);
    place->attach(address_.widget(), 0, 0, 2, 1);
    place->attach(postcode_.widget(), 2, 0, 1, 1);
    form_.pack_start(*place, false, false);
    form_.pack_start(signUpGap(16), false, false);
    form_.pack_start(taxNumber_.widget(), false, false);
    form_.pack_start(signUpGap(16), false, false);
    form_.pack_start(password_.widget(), false, false);
    form_.pack_start(signUpGap(16), false, false);
    form_.pack_start(confirmPassword_.widget(), false, false);
    form_.pack_start(signUpGap(20), false, false);

    auto* terms = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    terms->set_halign(Gtk::ALIGN_CENTER);
    auto* termsText = Gtk::manage(new Gtk::Label("By creating an account, you agree to our "));
    vondi::applyThemeRole(GTK_WIDGET(termsText->gobj()), vondi::ThemeRole::onSurfaceVariant);
    auto* privacy = Gtk::manage(new Gtk::Button());
    privacy->set_name("signup-privacy");
    privacy->set_relief(Gtk::RELIEF_NONE);
    privacy->get_style_context()->add_class("auth-link");
    auto* privacyText = Gtk::manage(new Gtk::Label());
    privacyText->set_markup("<u>Privacy Policy</u>");
    vondi::applyThemeRole(GTK_WIDGET(privacyText->gobj()), vondi::ThemeRole::primary);
    privacy->add(*privacyText);
    privacy->signal_realize().connect([privacy] {
        if (auto window = privacy->get_window()) window->set_cursor(Gdk::Cursor::create(privacy->get_display(), "pointer"));
    });
    terms->pack_start(*termsText, false, false);
    terms->pack_start(*privacy, false, false);
    form_.pack_start(*terms, false, false);
    form_.pack_start(signUpGap(16), false, false);
    form_.pack_start(submit_, false, false);
    form_.pack_start(signUpGap(16), false, false);
    auto* signIn = authLinkButton("Sign in", "signup-signin");
    form_.pack_start(*authLinkRow("Already have an account? ", *signIn), false, false);

    submit_.signal_clicked().connect([this] { spawn(handleSignUp()); });
    confirmPassword_.entry().signal_activate().connect([this] {
        if (!busy_) spawn(handleSignUp());
    });
    privacy->signal_clicked().connect([this] { spawn(openPrivacyPolicy()); });
    signIn->signal_clicked().connect([this] {
        if (onSignInRequested_) onSignInRequested_();
    });

    auto* page = Gtk::manage(new AuthSplitPage(
        form_, {.wideMax = 500,
                .narrowMax = 400,
                .panel = [] {
                    return authPanelMessage("Join the supernatural building assessment revolution", "assessment");
                },
                .onLayout = [this](bool wide) { arrangeContactRow(wide); }}));
    pages_.add(*page, "form");
    pages_.set_visible_child("form");
    pack_start(pages_, true, true);
    show_all();
    error_.setText(std::nullopt);
}

CustomSignUpForm::~CustomSignUpForm() = default;

void CustomSignUpForm::arrangeContactRow(bool wide) {
    wide_ = wide;
    contactRow_.set_orientation(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    contactRow_.set_spacing(wide ? 12 : 16);
    contactRow_.set_homogeneous(wide);
}

void CustomSignUpForm::selectCountry(std::optional<vondi::Country> country) {
    country_ = country;
    if (!country) return;
    // The country's calling code replaces one picked earlier in the phone field.
    callingCode_ = vondi::CountryCallingCode::fromCountryCode(country->code());
    phoneField_->setSelectedCode(*callingCode_);
}

bool CustomSignUpForm::validate() {
    bool valid = true;
    const auto check = [&valid](AuthTextField& field, std::optional<std::string> message) {
        valid = field.showMessage(message) && valid;
    };
    const std::string email = email_.text();
    check(email_, email.empty()                ? std::optional<std::string>("Email is required")
                  : !isValidAuthEmail(email) ? std::optional<std::string>("Enter a valid email")
                                             : std::nullopt);
    valid = !phoneField_->validate() && valid;
    countryMessage_->set_text(country_ ? "" : "Country is required");
    countryMessage_->set_visible(!country_);
    valid = country_.has_value() && valid;
    check(postcode_, postcode_.text().empty() ? std::optional<std::string>("Postcode is required") : std::nullopt);
    const std::string password = password_.text();
    check(password_, password.empty()                          ? std::optional<std::string>("Password is required")
                     : signUpCharacterCount(password) < 8 ? std::optional<std::string>(
                                                                "Password must be at least 8 characters")
                                                          : std::nullopt);
    const std::string confirm = confirmPassword_.text();
    check(confirmPassword_, confirm.empty()         ? std::optional<std::string>("Please confirm your password")
                            : confirm != password ? std::optional<std::string>("Passwords do not match")
                                                  : std::nullopt);
    return valid;
}

engine::Future<void> CustomSignUpForm::handleSignUp() {
    if (busy_) co_return;
    const bool valid = validate();
    // A missing country also shows in the error box, so it is seen above the fold;
    // once one is chosen that message must not linger over other field errors.
    static const std::string kSelectCountry = "Please select a country";
    if (!country_) {
        error_.setText(kSelectCountry);
    } else if (error_.text() == kSelectCountry) {
        error_.setText(std::nullopt);
    }
    if (!valid || !country_) co_return;

    busy_ = true;
    submit_.setBusy(true);
    error_.setText(std::nullopt);
    const std::string email = vondi::normalizeAuthEmail(email_.text());
    const auto trimmed = [](const AuthTextField& field) { return std::string(vondi::trimWhitespace(field.text())); };
    std::vector<vondi::AuthUserAttribute> attributes{{"email", email}};
    if (const auto v = trimmed(firstName_); !v.empty()) attributes.push_back({"given_name", v});
    if (const auto v = trimmed(lastName_); !v.empty()) attributes.push_back({"family_name", v});
    const std::string phone(vondi::trimWhitespace(phone_->get_text().raw()));
    if (!phone.empty() && callingCode_) {
        attributes.push_back({"phone_number", std::string(callingCode_->dialCode()) + phone});
    }
    // Address and tax number count as given once anything is typed in; they go trimmed.
    if (!address_.text().empty()) attributes.push_back({"address", trimmed(address_)});
    attributes.push_back({"custom:country", std::string(country_->code())});
    attributes.push_back({"custom:postCode", trimmed(postcode_)});
    if (!taxNumber_.text().empty()) attributes.push_back({"custom:taxNumber", trimmed(taxNumber_)});

    std::optional<std::string> error;
    bool complete = false;
    bool verify = false;
    try {
        const auto result = co_await service_->signUp(email, password_.text(), std::move(attributes));
        complete = result.isSignUpComplete;
        verify = !complete;
    } catch (...) {
        error = authFailureText(std::current_exception(), "CustomSignUpForm: sign-up");
    }
    busy_ = false;
    submit_.setBusy(false);
    error_.setText(error);
    if (verify) {
        pendingEmail_ = email;
        showVerification();
    }
    // Last: the owner may take this page away.
    if (complete && onSignUpComplete_) onSignUpComplete_(email);
}

void CustomSignUpForm::showVerification() {
    verificationPending_ = true;
    auto* verification = Gtk::manage(new VerificationForm(
        ref(), service_, pendingEmail_,
        [this] {
            if (onSignUpComplete_) onSignUpComplete_(pendingEmail_);
        },
        [this] {
            if (onSignInRequested_) onSignInRequested_();
        }));
    pages_.add(*verification, "verify");
    verification->show();
    pages_.set_visible_child("verify");
}

engine::Future<void> CustomSignUpForm::openPrivacyPolicy() {
    const std::string address = privacyPolicyUrl();
    try {
        if (co_await url_launcher::launchUrl(address)) co_return;
        vondi::logWarning("CustomSignUpForm: no app could open " + address);
    } catch (...) {
        vondi::logError("CustomSignUpForm: failed to open " + address + ": " +
                        vondi::errorText(std::current_exception()));
    }
    BuildContextExtensions::showErrorToast(*this, "Could not open the privacy policy");
}

}  // namespace quillory

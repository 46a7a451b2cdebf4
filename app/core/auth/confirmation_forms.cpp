/*
 * Builds the two pages that take a new account's code and runs their submit and resend requests.
 * Each constructor stacks its widgets in form_, connects the signals and puts form_ into an
 * AuthSplitPage; the signals spawn the handlers, which are coroutines. A handler leaves early if
 * its own request is still running or its input fails a check. Otherwise it marks itself busy,
 * clears the error box, awaits the AuthService and undoes the busy state whether the call returned
 * or threw. Service failures end as text in the error box, and a completed sign-up is passed on
 * through the owner's callback.
 */
#include "app/core/auth/confirmation_forms.h"

#include "app/core/build_context_extensions.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/auth/auth_form_parts.h"
#include "vondi_common/widgets/auth/auth_service.h"

#include <glib.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace quillory {

namespace {

// The style class also picks the colour: "auth-subtitle" gets the onSurfaceVariant role, while a
// title keeps the colour its class gives it. The label is managed, so the container it is packed
// into owns it.
Gtk::Label* authHeading(const std::string& text, const std::string& name, const char* styleClass) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->get_style_context()->add_class(styleClass);
    // Wrapping in std::string compares the characters; two const char* would be compared by
    // address.
    if (std::string(styleClass) == "auth-subtitle") {
        vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::onSurfaceVariant);
    }
    return label;
}

// An empty box serves as vertical space. The -1 leaves the width without a minimum, so the gap
// never widens the form.
Gtk::Widget& authGap(int height) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(-1, height);
    return *box;
}

// Counts UTF-8 characters, not bytes: "é" takes two bytes but counts as 1. The byte size is passed
// as the limit for the scan.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

}  // namespace

VerificationForm::VerificationForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service, std::string email,
                                   std::function<void()> onVerified, std::function<void()> onSignInRequested)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      email_(std::move(email)),
      onVerified_(std::move(onVerified)),
      onSignInRequested_(std::move(onSignInRequested)),
      code_({.label = "Verification Code",
             .name = "verify-code",
             .hint = "Enter 6-digit code",
             .purpose = Gtk::INPUT_PURPOSE_DIGITS}) {
    set_name("verification-form");
    set_hexpand(true);
    set_vexpand(true);
    form_.get_style_context()->add_class("quillory-auth-form");
    auto* logo = buildAuthLogo(48, 32);
    logo->set_halign(Gtk::ALIGN_CENTER);
    form_.pack_start(*logo, false, false);
    form_.pack_start(authGap(32), false, false);
    form_.pack_start(*authHeading("Verify Your Email", "verify-title", "auth-title"), false, false);
    form_.pack_start(authGap(8), false, false);
    // Uses the member, since the constructor's email parameter has already been moved from at this
    // point.
    form_.pack_start(*authHeading("Enter the verification code sent to " + email_, "verify-subtitle", "auth-subtitle"),
                     false, false);
    form_.pack_start(authGap(32), false, false);
    error_.set_margin_bottom(16);
    form_.pack_start(error_, false, false);
    form_.pack_start(code_.widget(), false, false);
    form_.pack_start(authGap(24), false, false);
    form_.pack_start(verify_, false, false);
    form_.pack_start(authGap(16), false, false);

    resend_ = authLinkButton("Resend", "verify-resend");
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("verify-resend-progress");
    spinner->set_size_request(16, 16);
    // Out of sight but while resending.
    vondi::auth_form::spinWhileMapped(*spinner);
    // The child names are the keys that setResending() switches between, so they have to match
    // there.
    resendSlot_.add(*resend_, "link");
    resendSlot_.add(*spinner, "progress");
    resendSlot_.set_visible_child("link");
    // The link gives way to a small progress circle while resending.
    auto* resendRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    resendRow->set_halign(Gtk::ALIGN_CENTER);
    auto* question = Gtk::manage(new Gtk::Label("Didn't receive the code? "));
    vondi::applyThemeRole(GTK_WIDGET(question->gobj()), vondi::ThemeRole::onSurfaceVariant);
    resendRow->pack_start(*question, false, false);
    resendRow->pack_start(resendSlot_, false, false);
    form_.pack_start(*resendRow, false, false);
    auto* signIn = authLinkButton("Sign in", "verify-signin");
    form_.pack_start(*authLinkRow("Already verified? ", *signIn), false, false);

    verify_.signal_clicked().connect([this] { spawn(handleVerification()); });
    // Enter in the field does not pass through the button, so the button being disabled cannot
    // hold back a second submit; the flag does.
    code_.entry().signal_activate().connect([this] {
        if (!verifying_) spawn(handleVerification());
    });
    resend_->signal_clicked().connect([this] { spawn(handleResendCode()); });
    signIn->signal_clicked().connect([this] {
        // Calling an empty std::function throws std::bad_function_call, so without a callback the
        // click does nothing.
        if (onSignInRequested_) onSignInRequested_();
    });

    // form_ remains a member of this object and is merely hosted by the managed page, so the
    // handlers can go on using the member widgets directly.
    auto* page = Gtk::manage(new AuthSplitPage(
        form_, {.wideMax = 500,
                .narrowMax = 400,
                .panel = [] {
                    return authPanelMessage("Almost there! Check your email for the verification code.",
                                            "mark_email_read");
                }}));
    pack_start(*page, true, true);
    // show_all() reveals the descendants, error_ among them, so the error text is cleared after it
    // and not before.
    show_all();
    error_.setText(std::nullopt);
}

// Keeps the flag, the link's sensitivity and the visible stack child in step. It uses resend_,
// which is null until the constructor has made the link.
void VerificationForm::setResending(bool resending) {
    resending_ = resending;
    resend_->set_sensitive(!resending);
    resendSlot_.set_visible_child(resending ? "progress" : "link");
}

// A blank e-mail or code returns before verifying_ is set, so the button stays usable. The length
// of the code is not checked here: "12345" goes to the service, and its answer decides. A call
// that returns without completing the sign-up gets a fixed message, one that throws gets the text
// made from its exception.
engine::Future<void> VerificationForm::handleVerification() {
    if (verifying_) co_return;
    if (vondi::trimWhitespace(email_).empty()) {
        setError("Email is required");
        co_return;
    }
    // An own copy in the coroutine's frame: typing during the request does not change what was
    // sent. " 123456 " is sent as "123456".
    const std::string code(vondi::trimWhitespace(code_.text()));
    if (code.empty()) {
        setError("Verification code is required");
        co_return;
    }
    verifying_ = true;
    verify_.setBusy(true);
    setError(std::nullopt);
    // The outcome is collected here and applied after the try block, so success, refusal and
    // exception share the same clean-up.
    std::optional<std::string> error;
    bool complete = false;
    try {
        const auto result = co_await service_->confirmSignUp(vondi::normalizeAuthEmail(email_), code);
        complete = result.isSignUpComplete;
        if (!complete) error = "Verification failed. Please try again.";
    } catch (...) {
        error = authFailureText(std::current_exception(), "VerificationForm: verification");
    }
    verifying_ = false;
    verify_.setBusy(false);
    setError(error);
    // Last: the owner may take this page away.
    if (complete && onVerified_) onVerified_();
}

// May run while a verification is under way, as the flags are separate. Both write to error_,
// though, so starting a resend clears a message left by the verification.
engine::Future<void> VerificationForm::handleResendCode() {
    if (resending_) co_return;
    if (vondi::trimWhitespace(email_).empty()) {
        setError("Please enter your email address first");
        co_return;
    }
    setResending(true);
    setError(std::nullopt);
    try {
        co_await service_->resendSignUpCode(vondi::normalizeAuthEmail(email_));
        BuildContextExtensions::showInfoToast(*this, "Verification code resent successfully");
    } catch (...) {
        setError(authFailureText(std::current_exception(), "VerificationForm: resending the code"));
    }
    // Reached after success and failure alike, because the catch block ends normally. If it were
    // skipped, resending_ would stay true and later clicks would return at the first check.
    setResending(false);
}

// The username goes into the read-only e-mail field and is not kept elsewhere; both handlers read
// the address back from that field.
CustomConfirmSignUpForm::CustomConfirmSignUpForm(engine::Ref ref, std::shared_ptr<vondi::AuthService> service,
                                                 std::string username, std::function<void()> onConfirmed,
                                                 std::function<void()> onBackToSignUp)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      onConfirmed_(std::move(onConfirmed)),
      onBackToSignUp_(std::move(onBackToSignUp)),
      email_({.label = "Email",
              .name = "confirm-email",
              .hint = "Enter your email address",
              .assistive = "Email from sign-up step",
              .purpose = Gtk::INPUT_PURPOSE_EMAIL,
              .readOnly = true,
              .trailingIcon = "changes-prevent-symbolic"}),
      code_({.label = "Verification Code",
             .name = "confirm-code",
             .hint = "Enter the 6-digit code",
             .purpose = Gtk::INPUT_PURPOSE_DIGITS}) {
    set_name("confirm-signup-form");
    set_hexpand(true);
    set_vexpand(true);
    email_.setText(username);
    form_.get_style_context()->add_class("quillory-auth-form");
    // The slot is left empty here. showLogo() fills it when the split page reports its layout
    // through onLayout.
    logoSlot_.set_halign(Gtk::ALIGN_CENTER);
    form_.pack_start(logoSlot_, false, false);
    form_.pack_start(authGap(32), false, false);
    form_.pack_start(*authHeading("Confirm Sign Up", "confirm-title", "auth-title"), false, false);
    form_.pack_start(authGap(8), false, false);
    form_.pack_start(*authHeading("Enter the verification code sent to your email", "confirm-subtitle",
                                  "auth-subtitle"),
                     false, false);
    form_.pack_start(authGap(32), false, false);
    error_.set_margin_bottom(16);
    form_.pack_start(error_, false, false);
    form_.pack_start(email_.widget(), false, false);
    form_.pack_start(authGap(16), false, false);
    form_.pack_start(code_.widget(), false, false);
    form_.pack_start(authGap(24), false, false);
    form_.pack_start(confirm_, false, false);
    form_.pack_start(authGap(12), false, false);
    form_.pack_start(resend_, false, false);
    form_.pack_start(authGap(16), false, false);
    auto* back = authLinkButton("Back to Sign Up", "confirm-back");
    form_.pack_start(*authLinkRow("Need to change your email? ", *back), false, false);

    confirm_.signal_clicked().connect([this] { spawn(handleConfirmSignUp()); });
    code_.entry().signal_activate().connect([this] {
        if (!confirming_) spawn(handleConfirmSignUp());
    });
    resend_.signal_clicked().connect([this] { spawn(handleResendCode()); });
    back->signal_clicked().connect([this] {
        if (onBackToSignUp_) onBackToSignUp_();
    });

    auto* page = Gtk::manage(new AuthSplitPage(
        form_, {.wideMax = 400,
                .narrowMax = 380,
                .scrollBars = false,
                .panel = [] {
                    return authPanelMessage(
                        "Almost there! Check your email for the verification code to complete your supernatural "
                        "transformation.");
                },
                .onLayout = [this](bool wide) { showLogo(wide); }}));
    pack_start(*page, true, true);
    show_all();
    error_.setText(std::nullopt);
}

// Swaps the logo for the size that fits the layout: 48 by 32 when wide, 32 by 24 when narrow.
void CustomConfirmSignUpForm::showLogo(bool wide) {
    // get_children() returns a list of its own, so deleting the widgets does not disturb the loop;
    // a deleted widget also leaves its container.
    for (Gtk::Widget* child : logoSlot_.get_children()) delete child;
    auto* logo = buildAuthLogo(wide ? 48 : 32, wide ? 32 : 24);
    logoSlot_.pack_start(*logo, false, false);
    // A layout change can come after the constructor's show_all(), and a new widget starts hidden.
    logo->show();
}

// No value means the text passed. Empty text is tested first so that it gets the "required"
// message and not the one about the format.
std::optional<std::string> CustomConfirmSignUpForm::checkEmail(const std::string& text) {
    if (text.empty()) return "Email is required";
    if (!isValidAuthEmail(text)) return "Enter a valid email address";
    return std::nullopt;
}

// "12345" counts 5 and is refused, " 123456 " counts 6 after trimming and passes. Text of three
// spaces is not empty but trims to 0, so it gets the length message.
std::optional<std::string> CustomConfirmSignUpForm::checkCode(const std::string& text) {
    if (text.empty()) return "Verification code is required";
    // The code sent is the trimmed text; its length is what counts.
    if (characterCount(std::string(vondi::trimWhitespace(text))) != 6) return "Code must be 6 digits";
    return std::nullopt;
}

engine::Future<void> CustomConfirmSignUpForm::handleConfirmSignUp() {
    if (confirming_) co_return;
    // Both checks run before either result is used, so both fields show their messages at once.
    // Joining the calls with && would leave the code field's message out of date when the e-mail
    // fails.
    const bool emailValid = email_.showMessage(checkEmail(email_.text()));
    const bool codeValid = code_.showMessage(checkCode(code_.text()));
    if (!emailValid || !codeValid) co_return;
    confirming_ = true;
    confirm_.setBusy(true);
    setError(std::nullopt);
    std::optional<std::string> error;
    bool complete = false;
    try {
        // The fields are read once, as the request starts, and normalised the way the checks
        // expect.
        const auto result = co_await service_->confirmSignUp(vondi::normalizeAuthEmail(email_.text()),
                                                             std::string(vondi::trimWhitespace(code_.text())));
        complete = result.isSignUpComplete;
        if (!complete) error = "Sign up confirmation failed. Please try again.";
    } catch (...) {
        error = authFailureText(std::current_exception(), "CustomConfirmSignUpForm: confirmation");
    }
    // The busy state is undone before the callback, since nothing of this object may be touched
    // once the page could be gone.
    confirming_ = false;
    confirm_.setBusy(false);
    setError(error);
    // Last: the flow replaces this page with the sign-in step.
    if (complete && onConfirmed_) onConfirmed_();
}

// Needs just the address, so the code field is neither read nor checked. The progress is shown by
// the button itself, without the stack that the other page uses.
engine::Future<void> CustomConfirmSignUpForm::handleResendCode() {
    if (resending_) co_return;
    if (email_.text().empty()) {
        setError("Please enter your email address first");
        co_return;
    }
    resending_ = true;
    resend_.setBusy(true);
    setError(std::nullopt);
    try {
        co_await service_->resendSignUpCode(vondi::normalizeAuthEmail(email_.text()));
        BuildContextExtensions::showSuccessToast(*this, "Verification code resent successfully");
    } catch (...) {
        setError(authFailureText(std::current_exception(), "CustomConfirmSignUpForm: resending the code"));
    }
    resending_ = false;
    resend_.setBusy(false);
}

}  // namespace quillory

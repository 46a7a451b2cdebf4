/*
 * Shows one view for the current sign-in step and swaps it when the step changes. A change arrives
 * through the state subscription, which queues a single idle callback; that callback deletes the
 * old view and builds the next from the signed-in builder, the step builder or the component's own
 * views. The standard forms send their request through the state's service and then change the
 * step, which leads back to the same subscription. The step generation tells a new step from a
 * mere update of user name or attribute.
 */
#include "vondi_common/widgets/auth/authenticator.h"

#include "engine/ui/frame_wait.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/auth/auth_form_parts.h"
#include "vondi_common/widgets/auth/auth_forms.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

namespace {

using auth_form::Field;
using auth_form::FormView;
using auth_form::required;

// The failure text the component shows in its own forms.
std::string ownErrorText(std::exception_ptr error) {
    // Rethrowing recovers the type behind the pointer, so error must hold an exception.
    try {
        std::rethrow_exception(error);
    } catch (const IdentityException& e) {
        // The plain wording wins, then the exception's own message; what() stands in when that
        // message is empty.
        if (auto plain = plainIdentityFailureText(e)) return *plain;
        return e.message().empty() ? e.what() : e.message();
    } catch (const std::exception&) {
        return kSomethingWentWrongText;
    }
}

// A widget's style context made once its node has a style (GTK makes it at realize, if no one
// asked before) restyles that node and the siblings after it: made here, while the tree is off
// the window, it costs no style.
void makeStyleContexts(GtkWidget* widget, gpointer = nullptr) {
    gtk_widget_get_style_context(widget);
    // forall also reaches a container's internal children, which foreach would skip. The unused
    // second parameter gives the function the shape of a GtkCallback, so it can pass itself on.
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), makeStyleContexts, nullptr);
}

// Both confirmation forms build their code field here and differ only in the widget name.
auth_form::FieldOptions verificationCodeField(std::string name) {
    return {.label = "Verification code",
            .name = std::move(name),
            .autofillHint = "oneTimeCode",
            .validate = [](const std::string& t) { return required(t, "Enter the verification code"); }};
}

// Asks for the code that confirms the pending user name. Submit and resend share one busy flag, so
// neither starts while the other is waiting.
class ConfirmSignUpForm : public FormView {
public:
    ConfirmSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state)
        : FormView(std::move(ref), "confirm-signup"), state_(std::move(state)) {
        set_spacing(12);
        auto* who = Gtk::manage(new Gtk::Label());
        who->set_name("confirm-signup-username");
        who->set_xalign(0);
        who->set_line_wrap(true);
        // Without a pending user name the label stays blank; with "ann" it reads "Code sent for
        // ann".
        who->set_text(state_->username().empty() ? "" : "Code sent for " + state_->username());
        applyThemeRole(GTK_WIDGET(who->gobj()), ThemeRole::onSurfaceVariant);
        pack_start(*who, false, false);
        pack_start(code_.widget(), false, false);
        pack_start(errorLine(), false, false);
        auto& submit = mainButton("Confirm");
        pack_start(submit, false, false);
        auto& resend = textButton("Resend code", "confirm-signup-resend");
        auto& back = textButton("Back to sign in", "confirm-signup-back");
        pack_start(resend, false, false);
        pack_start(back, false, false);
        // The this-> is needed: the local button reference named submit hides the method of the
        // same name, and likewise for resend below.
        submit.signal_clicked().connect([this] { spawn(this->submit()); });
        code_.entry().signal_activate().connect([this] { spawn(this->submit()); });
        resend.signal_clicked().connect([this] { spawn(this->resend()); });
        back.signal_clicked().connect([this] { state_->changeStep(AuthenticatorStep::signIn); });
    }

private:
    engine::Future<void> submit() {
        // Busy is tested first, so a second press or Enter during a request neither validates nor
        // sends again.
        if (busy() || !validateAll({&code_})) co_return;
        setBusy(true);
        setError(std::nullopt);
        try {
            co_await state_->service().confirmSignUp(state_->username(), code_.text());
            // The success path returns with busy still set: the form is about to be replaced, and
            // a press before that must not send the used code again. The step change also clears
            // the pending user name, so it has to come after the request that reads it.
            state_->changeStep(AuthenticatorStep::signIn);
            co_return;
        } catch (...) {
            state_->reportException(std::current_exception());
            setError(ownErrorText(std::current_exception()));
        }
        // Reached only after a failure; it frees the form for another try.
        setBusy(false);
    }

    engine::Future<void> resend() {
        if (busy()) co_return;
        setBusy(true);
        setError(std::nullopt);
        try {
            co_await state_->service().resendSignUpCode(state_->username());
        } catch (...) {
            state_->reportException(std::current_exception());
            setError(ownErrorText(std::current_exception()));
        }
        // Runs after success and failure alike, because a resend stays on this step and the code
        // must still be enterable.
        setBusy(false);
    }

    std::shared_ptr<AuthenticatorState> state_;
    Field code_{verificationCodeField("confirm-signup-code")};
};

// Sets a new password for the pending user name with the code that was sent. It follows the same
// busy, error and step sequence as the sign-up confirmation, but has no resend.
class ConfirmResetPasswordForm : public FormView {
public:
    ConfirmResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state)
        : FormView(std::move(ref), "confirm-reset"), state_(std::move(state)) {
        set_spacing(12);
        pack_start(code_.widget(), false, false);
        pack_start(password_.widget(), false, false);
        pack_start(confirm_.widget(), false, false);
        pack_start(errorLine(), false, false);
        auto& submit = mainButton("Submit");
        pack_start(submit, false, false);
        auto& back = textButton("Back to sign in", "confirm-reset-back");
        pack_start(back, false, false);
        submit.signal_clicked().connect([this] { spawn(this->submit()); });
        // Enter submits from the last field only; in the code and first password fields it is not
        // connected here.
        confirm_.entry().signal_activate().connect([this] { spawn(this->submit()); });
        back.signal_clicked().connect([this] { state_->changeStep(AuthenticatorStep::signIn); });
    }

private:
    engine::Future<void> submit() {
        // All three fields go to validation together, and no request leaves until they pass.
        if (busy() || !validateAll({&code_, &password_, &confirm_})) co_return;
        setBusy(true);
        setError(std::nullopt);
        try {
            // The order is user name, password, code. All three are strings, so a swapped pair
            // would still compile.
            co_await state_->service().confirmResetPassword(state_->username(), password_.text(), code_.text());
            state_->changeStep(AuthenticatorStep::signIn);
            co_return;
        } catch (...) {
            state_->reportException(std::current_exception());
            setError(ownErrorText(std::current_exception()));
        }
        setBusy(false);
    }

    std::shared_ptr<AuthenticatorState> state_;
    Field code_{verificationCodeField("confirm-reset-code")};
    // Must stay declared above confirm_: members are initialised in declaration order, and the
    // validator of confirm_ is made from this field.
    Field password_{{.label = "New password",
                     .name = "confirm-reset-password",
                     .autofillHint = "newPassword",
                     .secret = true,
                     .validate = [](const std::string& t) { return required(t, "Enter a new password"); }}};
    Field confirm_{{.label = "Confirm password",
                    .name = "confirm-reset-password-confirm",
                    .autofillHint = "newPassword",
                    .secret = true,
                    .validate = auth_form::matchesPassword(password_)}};
};

// The view of a step the application draws nothing for.
Gtk::Widget* unsupportedStepView(const std::shared_ptr<AuthenticatorState>& state) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("authenticator-unsupported-step");
    auto* text = Gtk::manage(new Gtk::Label("This sign-in step is not available in this application."));
    text->set_line_wrap(true);
    auto* back = Gtk::manage(new Gtk::Button("Back to sign in"));
    back->set_name("authenticator-back");
    back->set_relief(Gtk::RELIEF_NONE);
    // The click handler holds the state weakly, so a view left on screen does not keep the state
    // machine alive.
    std::weak_ptr<AuthenticatorState> weak = state;
    back->signal_clicked().connect([weak] {
        if (auto s = weak.lock()) s->changeStep(AuthenticatorStep::signIn);
    });
    box->pack_start(*text, false, false);
    box->pack_start(*back, false, false);
    return box;
}

}  // namespace

// Takes the caller's state machine or makes one over the default service. Nothing is listened to
// or loaded until onMount.
Authenticator::Authenticator(engine::Ref ref, AuthenticatorOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)) {
    set_name("authenticator");
    state_ = options_.stateMachine ? options_.stateMachine : AuthenticatorState::create(defaultAuthService());
    // The handler captures a copy of the callback and not this, so a caller's state machine that
    // outlives the component is left with no pointer to it. It replaces any handler set on that
    // state machine before.
    state_->setExceptionHandler([onException = options_.onException](std::exception_ptr error) {
        if (onException) onException(std::move(error));
    });
}

// Dropping state_ would not end a hosted sign-in, since the running coroutine holds its own
// reference to the state; it has to be cancelled. A caller's state machine is left running.
Authenticator::~Authenticator() {
    // A hosted page still waiting belongs to this component only.
    if (!options_.stateMachine) state_->cancelPending();
}

void Authenticator::onMount() {
    // Steps change from inside the running form's own work: the old view goes on the idle turn after.
    stateSubscription_ = state_->listen([this] {
        // One callback serves a burst of changes: going from generation 3 to 5 before the idle
        // turn builds only the view of 5. User name and attribute updates leave the generation
        // alone, so they do not rebuild a form someone is typing in.
        if (rebuildQueued_ || state_->stepGeneration() == shownGeneration_) return;
        rebuildQueued_ = true;
        // Ahead of the toolkit's layout and redraw: the new step is what the next frame shows.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &Authenticator::showQueuedStep),
                                         Glib::PRIORITY_HIGH_IDLE);
    });
    // Listening comes before this call so that no step change it causes is missed. If the step
    // changes at once, the generation goes to 1 and a callback is queued; showCurrentStep then
    // shows 1, and the callback finds nothing left to do.
    state_->start();
    showCurrentStep();
}

void Authenticator::showQueuedStep() {
    // Cleared before building, so that a step change made while the new view is being built can
    // queue another turn.
    rebuildQueued_ = false;
    if (state_->stepGeneration() != shownGeneration_) showCurrentStep();
}

void Authenticator::showCurrentStep() {
    // Recorded before the builders run: a step they change counts as newer than what is shown.
    shownGeneration_ = state_->stepGeneration();
    if (content_) {
        // Deleting the widget also takes it out of this box, so the old and new views are never
        // packed together.
        delete content_;
        content_ = nullptr;
    }
    const AuthenticatorStep step = state_->currentStep();
    Gtk::Widget* view = nullptr;
    if (step == AuthenticatorStep::signedIn) {
        view = options_.signedInBuilder ? options_.signedInBuilder() : nullptr;
        // A missing builder or a null result gives an empty box here; falling through to ownView
        // would show the unsupported-step text to a signed-in user. The loading step is not
        // offered to the step builder.
        if (!view) view = Gtk::manage(new Gtk::Box());
    } else if (step != AuthenticatorStep::loading && options_.stepBuilder) {
        // The fonts made ready beside the page's build, taken over before the next frame lays out its text.
        adoptSignInFontsBeforeNextFrame(GTK_WIDGET(gobj()));
        view = options_.stepBuilder(state_);
    }
    // Covers the loading step, a missing step builder and a builder that returned nullptr for this
    // step.
    if (!view) view = ownView(step);
    content_ = view;
    // Has to come before pack_start, while the view is still outside the window.
    makeStyleContexts(GTK_WIDGET(content_->gobj()));
    pack_start(*content_, true, true);
    content_->show_all();
}

Gtk::Widget* Authenticator::ownView(AuthenticatorStep step) {
    switch (step) {
    case AuthenticatorStep::loading: {
        // The stored session is mostly read before the next frame. A spinner's first draw looks up
        // the icon theme and decodes its SVG, which would hold that read's page back by a frame
        // or more: it comes only once a frame has gone by still loading.
        auto* holder = Gtk::manage(new Gtk::Box());
        holder->set_name("authenticator-loading");
        // The holder already has the spinner's size, so the spinner's later arrival does not shift
        // the layout.
        holder->set_size_request(32, 32);
        holder->set_halign(Gtk::ALIGN_CENTER);
        holder->set_valign(Gtk::ALIGN_CENTER);
        loadingSpinner_ = engine::ui::afterNextPaint(GTK_WIDGET(holder->gobj()), [holder] {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("authenticator-loading-spinner");
            spinner->set_size_request(32, 32);
            holder->pack_start(*spinner, true, true);
            // Needed because the show_all on the view normally ran before this callback added the
            // spinner.
            spinner->show();
            spinner->start();
        });
        return holder;
    }
    case AuthenticatorStep::confirmSignUp: return createConfirmSignUpForm(ref(), state_);
    case AuthenticatorStep::confirmResetPassword: return createConfirmResetPasswordForm(ref(), state_);
    // Steps such as signIn and signUp end here when no step builder gave a view for them.
    default: return unsupportedStepView(state_);
    }
}

// The result is managed: the container it is packed into takes ownership, so the caller should not
// delete it once packed.
Gtk::Widget* createConfirmSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state) {
    return Gtk::manage(new ConfirmSignUpForm(std::move(ref), std::move(state)));
}

Gtk::Widget* createConfirmResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state) {
    return Gtk::manage(new ConfirmResetPasswordForm(std::move(ref), std::move(state)));
}

Gtk::Widget* createSocialSignInButtons(std::shared_ptr<AuthenticatorState> state,
                                       const std::vector<AuthProvider>& providers) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name("social-sign-in");
    std::weak_ptr<AuthenticatorState> weak = state;
    // A hosted sign-in that cannot start or finish (no browser to open it, a refused or lost
    // callback) says so under the buttons; a press starts afresh.
    auto* failure = Gtk::manage(new Gtk::Label());
    failure->set_name("social-sign-in-error");
    failure->set_xalign(0);
    failure->set_line_wrap(true);
    // Keeps the label hidden when the view around it calls show_all; only a failure shows it.
    failure->set_no_show_all(true);
    applyThemeRole(GTK_WIDGET(failure->gobj()), ThemeRole::error);
    // Cleared when the buttons go, so a late failure touches no freed label.
    auto shown = std::make_shared<Gtk::Label*>(failure);
    // The connection owns a heap copy of the shared pointer, freed by the closure's notify
    // function. The handler dereferences twice to reach the label pointer that the click handlers
    // share, and nulls it for all of them.
    g_signal_connect_data(
        box->gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { **static_cast<std::shared_ptr<Gtk::Label*>*>(data) = nullptr; }),
        new std::shared_ptr<Gtk::Label*>(shown),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Gtk::Label*>*>(data); }, GConnectFlags(0));
    for (AuthProvider provider : providers) {
        auto* button = Gtk::manage(new Gtk::Button("Sign in with " + std::string(authProviderLabel(provider))));
        // A provider labelled "Google" gives the caption "Sign in with Google" and the widget name
        // "social-google".
        button->set_name("social-" + lowerAscii(authProviderLabel(provider)));
        button->set_size_request(-1, 44);
        button->signal_clicked().connect([weak, provider, shown] {
            auto s = weak.lock();
            if (!s) return;
            if (*shown) (*shown)->hide();
            // The callback holds the shared slot and not the label, so it can run after the box is
            // gone and simply finds null.
            s->signInWithProvider(provider, [shown](std::exception_ptr error) {
                if (!*shown) return;
                (*shown)->set_text(ownErrorText(std::move(error)));
                (*shown)->show();
            });
        });
        box->pack_start(*button, false, false);
    }
    box->pack_start(*failure, false, false);
    return box;
}

}  // namespace vondi

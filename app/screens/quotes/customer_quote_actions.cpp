/*
 * Builds the card of action buttons on the customer quote page and runs the flow behind each
 * button. A click starts a coroutine that asks for confirmation, marks the page busy, awaits one
 * server call, clears the busy mark and reports the outcome in a toast. Resending then opens a
 * prefilled mail, and sending a modification then copies the new link. The flows share busy_,
 * which setBusy mirrors onto the buttons, so one server call runs at a time. Wording and the
 * choice of buttons come from the model functions.
 */
#include "app/screens/quotes/customer_quote_actions.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/core/send_from/send_from_setup.h"
#include "app/screens/quotes/customer_quote_actions_model.h"
#include "app/screens/quotes/customer_quote_detail_screen.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/widgets/email/quillory_mailbox_compose.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "vondi_common/models/customer_quote.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <utility>

namespace quillory {

namespace {

// The function-local static starts out empty and is returned by reference, so the setter and
// openCompose work on the same object.
CustomerQuoteComposeOpener& composeOpener() {
    static CustomerQuoteComposeOpener opener;
    return opener;
}

// An empty std::function tests false, which sends the prefill to the built-in compose dialog. The
// opener is looked up at each call, so a replacement counts from the next reminder on.
engine::Future<std::optional<vondi::MailboxComposeResult>> openCompose(Gtk::Widget& context,
                                                                       vondi::MailboxComposePrefill prefill) {
    if (const auto& opener = composeOpener()) return opener(context, std::move(prefill));
    return showQuilloryMailboxCompose(context, std::move(prefill));
}

const char* actionIcon(CustomerQuoteAction action) {
    switch (action) {
        case CustomerQuoteAction::createInvoice: return "receipt_long";
        case CustomerQuoteAction::resend: return "forward_to_inbox";
        case CustomerQuoteAction::sendModification: return "edit_note";
        case CustomerQuoteAction::cancel: return "cancel";
    }
    // Reached only by a value outside the four enumerators, since each of them returns above.
    return "bolt";
}

// The one way the quote screens ask before acting.
engine::Future<bool> ask(Gtk::Widget& context, const CustomerQuoteQuestion& question, const char* icon) {
    // The confirm button is filled for each question; what varies is destructive, which is false
    // unless the question sets it. The cancel label is passed along because the cancel question
    // needs a word other than "Cancel" there.
    return vondi::showOverlayConfirmation(context, {.title = question.title,
                                                    .message = question.message,
                                                    .icon = icon,
                                                    .confirmLabel = question.confirmLabel,
                                                    .filled = true,
                                                    .destructive = question.destructive,
                                                    .cancelLabel = question.cancelLabel});
}

}  // namespace

void setCustomerQuoteComposeOpener(CustomerQuoteComposeOpener opener) { composeOpener() = std::move(opener); }

// Expects quote_ to be set; showQuote calls it after storing the quote. It also refills
// actionButtons_, through which setBusy reaches the buttons.
Gtk::Widget* CustomerQuoteDetailScreen::buildActionsCard() {
    // Cleared before the early return below, so a quote without actions leaves setBusy nothing to
    // walk over.
    actionButtons_.clear();
    const vondi::CustomerQuote& q = *quote_;
    const auto actions = customerQuoteActions(q.status, q.convertedInvoice.has_value());
    if (actions.empty()) {
        // The caller dereferences and packs whatever comes back, so an empty box stands in for the
        // card. no_show_all keeps it hidden when showQuote shows the whole column.
        auto* none = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        none->set_name("customer-quote-actions-card");
        none->set_no_show_all(true);
        return none;
    }
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    const double small = theme.textTheme.labelSmall.fontSize.value_or(11);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    inner->pack_start(*customerQuoteLabel("Actions", "customer-quote-actions-title",
                                          theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                          s.onSurface),
                      false, false);
    auto* row = Gtk::manage(new Gtk::FlowBox());
    row->set_name("customer-quote-actions");
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(8);
    row->set_row_spacing(8);
    // Effectively no limit on the count, so the available width alone decides where the row of
    // buttons breaks.
    row->set_max_children_per_line(1000);
    row->set_homogeneous(false);
    for (CustomerQuoteAction action : actions) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(customerQuoteActionName(action));
        button->set_valign(Gtk::ALIGN_CENTER);
        auto style = button->get_style_context();
        auto css = Gtk::CssProvider::create();
        // This colour is for the icon only. The label inherits its colour from the button's CSS.
        vondi::Argb labelColor = s.onPrimary;
        switch (action) {
            case CustomerQuoteAction::resend:
                style->add_class("compact-tonal");
                labelColor = s.onSecondaryContainer;
                break;
            case CustomerQuoteAction::cancel:
                style->add_class("outlined");
                labelColor = s.error;
                // The plain button rule also matches a disabled button, so the error colour would
                // stay on it without the separate :disabled rule.
                css->load_from_data("button { padding: 4px 12px; min-height: 0; min-width: 0; color: " +
                                    vondi::cssColor(s.error) + "; border-color: " + vondi::cssColor(s.error) +
                                    "; } button:disabled { color: " + vondi::cssColor(vondi::withOpacity(s.onSurface, 0.38)) +
                                    "; border-color: " + vondi::cssColor(vondi::withOpacity(s.onSurface, 0.12)) + "; }");
                break;
            default:
                style->add_class("filled");
                css->load_from_data("button { padding: 4px 12px; min-height: 0; min-width: 0; }");
                break;
        }
        // For resend the provider is still empty, and its class alone gives the look.
        style->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* icon = customerQuoteIcon(actionIcon(action), 16, labelColor);
        // setBusy decides whether the icon is visible. Without no_show_all, the show_all that
        // follows in showQuote would bring back an icon hidden for a running action; the explicit
        // show makes up for being skipped by it.
        icon->set_no_show_all(true);
        icon->show();
        content->pack_start(*icon, false, false);
        // Stays null for cancel, and setBusy takes that as the sign to fade the icon instead of
        // swapping it for a spinner.
        Gtk::Spinner* progress = nullptr;
        if (customerQuoteActionShowsProgress(action)) {
            progress = Gtk::manage(new Gtk::Spinner());
            progress->set_name(customerQuoteActionName(action) + "-progress");
            progress->set_size_request(12, 12);
            progress->set_no_show_all(true);
            content->pack_start(*progress, false, false);
        }
        auto* label = Gtk::manage(new Gtk::Label(customerQuoteActionLabel(action)));
        // The colour comes from the button, so the disabled look reaches the text.
        auto labelCss = Gtk::CssProvider::create();
        // The cast drops a fraction, so a size of 11.5 gives 11px.
        labelCss->load_from_data("label { font-size: " + std::to_string(static_cast<int>(small)) +
                                 "px; font-weight: 500; }");
        label->get_style_context()->add_provider(labelCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        content->pack_start(*label, false, false);
        button->add(*content);
        // quote_ is read at the click, not when the card is built. The flows take the shared
        // pointer by value, which keeps their quote alive across the awaits even if a reload
        // replaces quote_ meanwhile.
        button->signal_clicked().connect([this, action] {
            if (busy_ || !quote_) return;
            switch (action) {
                case CustomerQuoteAction::createInvoice: spawn(handleConvert(quote_)); break;
                case CustomerQuoteAction::resend: spawn(handleResend(quote_)); break;
                case CustomerQuoteAction::sendModification: spawn(handleRevise()); break;
                case CustomerQuoteAction::cancel: spawn(handleCancel(quote_)); break;
            }
        });
        auto* child = Gtk::manage(new Gtk::FlowBoxChild());
        child->add(*button);
        child->set_halign(Gtk::ALIGN_START);
        row->add(*child);
        // Plain pointers into the widget tree: they are good until setBody deletes the page, and
        // it clears this list at the same time.
        actionButtons_.push_back({button, icon, progress});
    }
    inner->pack_start(*row, false, false);
    Gtk::Widget* shell = card(*inner, "customer-quote-actions-card", std::nullopt);
    // A quote that arrives while an action runs rebuilds the card, and the new buttons must start
    // out disabled too.
    setBusy(busy_);
    return shell;
}

// Applies to the whole card, not just the clicked button: for a sent quote both Resend and Send
// modification show their spinner while either runs.
void CustomerQuoteDetailScreen::setBusy(bool busy) {
    busy_ = busy;
    for (const ActionButton& a : actionButtons_) {
        a.button->set_sensitive(!busy);
        if (!a.progress) {
            // 0.38 is the same opacity the disabled cancel label gets in its CSS, so icon and text
            // fade alike.
            a.icon->set_opacity(busy ? 0.38 : 1.0);
            continue;
        }
        a.icon->set_visible(!busy);
        a.progress->set_visible(busy);
        if (busy) {
            a.progress->start();
        } else {
            a.progress->stop();
        }
    }
}

// Each flow's server calls run on the container's own scope, so they and the
// invalidations after them complete when the page closes first; what follows
// them runs only while the page is shown (its task scope ends it otherwise).

engine::Future<void> CustomerQuoteDetailScreen::handleConvert(std::shared_ptr<const vondi::CustomerQuote> quote) {
    if (busy_ || !quote) co_return;
    const bool yes = co_await ask(*this, convertQuestion(quote->title), "receipt_long");
    // busy_ is tested again because another flow may have started while the question was open.
    if (!yes || busy_) co_return;
    setBusy(true);
    // The exception is kept and looked at after the try block, so that setBusy(false) runs on
    // success and failure alike.
    std::exception_ptr failure;
    vondi::CustomerQuoteInvoice invoice;
    try {
        // The call is keyed by the page's own ids; the quote passed in only supplies the title for
        // the question.
        invoice = co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &convertCustomerQuoteToInvoice,
            CustomerQuoteKey{.assessmentId = assessmentId_, .quoteId = customerQuoteId_}));
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, customerQuoteActionError(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, invoiceCreatedToast(invoice.invoiceNumber));
}

engine::Future<void> CustomerQuoteDetailScreen::handleResend(std::shared_ptr<const vondi::CustomerQuote> quote) {
    if (busy_ || !quote) co_return;
    // The trimmed address is used for both the question and the mail. It is checked before asking,
    // so a customer without one gets the warning and no server call is made.
    const std::string email = reminderRecipient(quote->customerEmail);
    if (email.empty()) {
        BuildContextExtensions::showWarningToast(*this, missingEmailWarning(quote->customerName));
        co_return;
    }
    const bool yes = co_await ask(*this, resendQuestion(email), "forward_to_inbox");
    if (!yes || busy_) co_return;
    setBusy(true);
    std::exception_ptr failure;
    CustomerQuoteSendResult sent;
    try {
        sent = co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &resendCustomerQuote,
            CustomerQuoteKey{.assessmentId = assessmentId_, .quoteId = customerQuoteId_}));
    } catch (...) {
        failure = std::current_exception();
    }
    // The buttons come back before the mail opens, so they are not blocked for as long as the user
    // is writing.
    setBusy(false);
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, customerQuoteActionError(failure));
        co_return;
    }
    // The link goes into the mail only; it is never logged.
    const auto ended =
        co_await openCompose(*this, reminderPrefill(quote->customerName, quote->title, email, sent.link));
    // No toast text means the dialog's ending needs no further word from here.
    if (const auto toast = reminderOutcomeToast(ended)) BuildContextExtensions::showInfoToast(*this, *toast);
}

engine::Future<void> CustomerQuoteDetailScreen::handleRevise() {
    if (busy_) co_return;
    const bool yes = co_await ask(*this, reviseQuestion(), "edit_note");
    if (!yes || busy_) co_return;
    setBusy(true);
    // Keeping the exception is required here: a coroutine cannot co_await inside a catch handler,
    // and the setup error below is awaited.
    std::exception_ptr failure;
    CustomerQuoteRevisionSent revision;
    try {
        // The revision and its send go together past the page: a revision left unsent
        // would supersede the quote with nothing sent to the customer.
        revision = co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &reviseAndSendCustomerQuote,
            CustomerQuoteKey{.assessmentId = assessmentId_, .quoteId = customerQuoteId_}));
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure) {
        // A true answer ends the flow, so the general error toast follows only on false.
        if (co_await handleSendFromSetupError(*this, failure)) co_return;
        BuildContextExtensions::showErrorToast(*this, customerQuoteActionError(failure));
        co_return;
    }
    const CustomerQuoteSendResult& sent = revision.sent;
    // A mail that failed arrives as data in the result, not as an exception, because the revision
    // itself exists by then.
    if (!sent.emailError) {
        BuildContextExtensions::showSuccessToast(*this, kModificationSentToast);
    } else {
        // Returning here also skips copying the link.
        if (co_await handleSendFromSetupError(*this, sent.emailErrorCode, sent.emailError)) co_return;
        BuildContextExtensions::showWarningToast(*this, modificationEmailWarning(*sent.emailError));
    }
    // Also reached after the warning about a failed mail, so the new link is still copied in that
    // case.
    if (sent.link.empty()) co_return;
    // failure is null at this point, since a failed server call has already returned, and can be
    // used again for the clipboard.
    try {
        co_await copyToClipboard(sent.link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, customerQuoteActionError(failure));
        co_return;
    }
    BuildContextExtensions::showInfoToast(*this, kNewLinkCopiedToast);
}

engine::Future<void> CustomerQuoteDetailScreen::handleCancel(std::shared_ptr<const vondi::CustomerQuote> quote) {
    if (busy_ || !quote) co_return;
    const bool yes = co_await ask(*this, cancelQuestion(quote->title), "cancel");
    if (!yes || busy_) co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        // The call gives no result to keep; success shows only in failure staying null.
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &cancelCustomerQuote,
            CustomerQuoteKey{.assessmentId = assessmentId_, .quoteId = customerQuoteId_}));
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, customerQuoteActionError(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, kQuoteCancelledToast);
}

}  // namespace quillory

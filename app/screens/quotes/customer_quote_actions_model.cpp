/*
 * Decides which actions a quote's status allows and supplies the words for them: labels, widget
 * names, questions, the reminder mail and toast texts. The functions hold no state and depend on
 * their arguments alone, so the screen can call them in any order. The screen first asks for the
 * actions, then looks up label, name and progress for each, and the flows fetch their question and
 * outcome texts as they go.
 */
#include "app/screens/quotes/customer_quote_actions_model.h"

#include "vondi_common/utils/error_text.h"

namespace quillory {

// The order of each list is the order of the buttons. An accepted quote gives createInvoice and
// sendModification, or sendModification alone once it has an invoice; for the other statuses the
// invoice flag makes no difference.
std::vector<CustomerQuoteAction> customerQuoteActions(vondi::CustomerQuoteStatus status, bool hasConvertedInvoice) {
    using S = vondi::CustomerQuoteStatus;
    switch (status) {
        case S::sent:
            return {CustomerQuoteAction::resend, CustomerQuoteAction::sendModification, CustomerQuoteAction::cancel};
        case S::accepted:
            if (hasConvertedInvoice) return {CustomerQuoteAction::sendModification};
            return {CustomerQuoteAction::createInvoice, CustomerQuoteAction::sendModification};
        case S::declined:
            return {CustomerQuoteAction::sendModification};
        // These statuses are spelled out instead of using default, so a compiler that checks enum
        // switches can point out a status added later. They end in the empty list, which hides the
        // card.
        case S::draft:
        case S::superseded:
        case S::cancelled:
            break;
    }
    return {};
}

std::string customerQuoteActionLabel(CustomerQuoteAction action) {
    switch (action) {
        case CustomerQuoteAction::createInvoice: return "Create invoice";
        case CustomerQuoteAction::resend: return "Resend";
        case CustomerQuoteAction::sendModification: return "Send modification";
        case CustomerQuoteAction::cancel: return "Cancel";
    }
    return {};
}

// The name also serves as a stem: the button's spinner appends "-progress" to it.
std::string customerQuoteActionName(CustomerQuoteAction action) {
    switch (action) {
        case CustomerQuoteAction::createInvoice: return "customer-quote-action-create-invoice";
        case CustomerQuoteAction::resend: return "customer-quote-action-resend";
        case CustomerQuoteAction::sendModification: return "customer-quote-action-send-modification";
        case CustomerQuoteAction::cancel: return "customer-quote-action-cancel";
    }
    return {};
}

// False for cancel means that its button gets no spinner and its icon fades while busy.
bool customerQuoteActionShowsProgress(CustomerQuoteAction action) { return action != CustomerQuoteAction::cancel; }

// Leaves destructive at its default of false. The designated initializers have to follow the order
// of the struct's fields, which puts cancelLabel before confirmLabel.
CustomerQuoteQuestion convertQuestion(const std::string& title) {
    return {.title = "Create invoice?",
            .message = "Create a draft customer invoice from the accepted quote \"" + title + "\"?",
            .cancelLabel = "Cancel",
            .confirmLabel = "Create invoice"};
}

CustomerQuoteQuestion resendQuestion(const std::string& email) {
    return {.title = "Prepare reminder email?",
            .message = "This opens an email to \"" + email +
                       "\" with the quote link and extends how long that link stays valid. The link itself does not "
                       "change, so any copy the customer already has keeps working.",
            .cancelLabel = "Cancel",
            .confirmLabel = "Continue"};
}

CustomerQuoteQuestion reviseQuestion() {
    return {.title = "Send modification?",
            .message = "A new revision will be created from the current quote scope and sent to the customer. The "
                       "current quote will be marked SUPERSEDED.",
            .cancelLabel = "Cancel",
            .confirmLabel = "Send modification"};
}

// The only question marked destructive. "Keep" is the way out here, as "Cancel" could be read as
// either answer.
CustomerQuoteQuestion cancelQuestion(const std::string& title) {
    return {.title = "Cancel quote?",
            .message = "Cancelling \"" + title +
                       "\" disables the customer link and moves the quote to CANCELLED. This cannot be undone.",
            .cancelLabel = "Keep",
            .confirmLabel = "Cancel Quote",
            .destructive = true};
}

// No address and one made of blanks both give an empty string, so the caller needs a single test.
std::string reminderRecipient(const std::optional<std::string>& email) {
    if (!email) return {};
    constexpr const char* blanks = " \t\n\r\f\v";
    const auto first = email->find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // A non-blank character is known to exist here, so the second search finds one. For " abc "
    // first is 1 and the last is 3, which gives a length of 3 - 1 + 1 = 3.
    return email->substr(first, email->find_last_not_of(blanks) - first + 1);
}

std::string missingEmailWarning(const std::string& customerName) {
    return customerName + " does not have an email address.";
}

// Expects an address that is already trimmed and not empty, as handleResend checks before it gets
// this far.
vondi::MailboxComposePrefill reminderPrefill(const std::string& customerName, const std::string& title,
                                             const std::string& email, const std::string& link) {
    vondi::MailboxComposePrefill prefill;
    prefill.to = {email};
    prefill.subject = "Reminder: quote awaiting your approval: " + title;
    // Each entry is one line of the mail; the empty ones become blank lines, and the link stands
    // on a line of its own.
    const std::vector<std::string> lines = {"Hi " + customerName + ",",
                                            "",
                                            "This is a reminder to review your quote for " + title + ".",
                                            "",
                                            "View the quote and approve or decline it:",
                                            link,
                                            "",
                                            "This link is valid for 30 days."};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line but the first, so eight lines get seven breaks and the
        // body does not end in one.
        if (i) prefill.body += '\n';
        prefill.body += lines[i];
    }
    return prefill;
}

// No result means that the dialog ended without sending or saving. The link was extended before
// the dialog opened, so the text reports that as well.
std::optional<std::string> reminderOutcomeToast(const std::optional<vondi::MailboxComposeResult>& result) {
    if (!result) return "Quote link extended; email not sent";
    if (*result == vondi::MailboxComposeResult::draftSaved) return "Quote email draft saved";
    return std::nullopt;
}

std::string invoiceCreatedToast(const std::string& invoiceNumber) {
    return "Draft invoice " + invoiceNumber + " created";
}

std::string modificationEmailWarning(const std::string& emailError) {
    return "Modification created, but the email was not sent \u2014 " + emailError;
}

std::string customerQuoteActionError(const std::exception_ptr& error) {
    return vondi::withoutExceptionPrefix(vondi::errorText(error));
}

}  // namespace quillory

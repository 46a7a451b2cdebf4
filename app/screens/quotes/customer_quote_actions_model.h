#pragma once

// What the actions of a customer quote offer and say: which buttons a status
// shows, the questions asked before each, the reminder e-mail and the toasts.
// No widgets.

#include "vondi_common/mailbox/models/mailbox_compose.h"
#include "vondi_common/models/customer_quote.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

enum class CustomerQuoteAction { createInvoice, resend, sendModification, cancel };

// In the order the card shows them; empty when the status allows none.
std::vector<CustomerQuoteAction> customerQuoteActions(vondi::CustomerQuoteStatus status, bool hasConvertedInvoice);
std::string customerQuoteActionLabel(CustomerQuoteAction action);
// "customer-quote-action-resend" and the like.
std::string customerQuoteActionName(CustomerQuoteAction action);
// The three filled buttons show progress in place of their icon while busy.
bool customerQuoteActionShowsProgress(CustomerQuoteAction action);

struct CustomerQuoteQuestion {
    std::string title;
    std::string message;
    std::string cancelLabel;
    std::string confirmLabel;
    // The confirm button filled in the error colour.
    bool destructive = false;
};

CustomerQuoteQuestion convertQuestion(const std::string& title);
CustomerQuoteQuestion resendQuestion(const std::string& email);
CustomerQuoteQuestion reviseQuestion();
CustomerQuoteQuestion cancelQuestion(const std::string& title);

// The customer's e-mail without surrounding blanks; empty when there is none.
std::string reminderRecipient(const std::optional<std::string>& email);
std::string missingEmailWarning(const std::string& customerName);
// The reminder to the one recipient, with the quote's link in its body.
vondi::MailboxComposePrefill reminderPrefill(const std::string& customerName, const std::string& title,
                                             const std::string& email, const std::string& link);
// What the resend flow says once the compose dialog has ended; none when it sent or scheduled.
std::optional<std::string> reminderOutcomeToast(const std::optional<vondi::MailboxComposeResult>& result);

std::string invoiceCreatedToast(const std::string& invoiceNumber);
std::string modificationEmailWarning(const std::string& emailError);

inline constexpr const char* kModificationSentToast = "Modification sent to customer";
inline constexpr const char* kNewLinkCopiedToast = "New link copied to clipboard";
inline constexpr const char* kQuoteCancelledToast = "Quote cancelled";

// A failure as the error toast shows it: its text with the first "Exception: " taken out.
std::string customerQuoteActionError(const std::exception_ptr& error);

}  // namespace quillory

#pragma once

// Chosen line items become a customer quote or estimate: the dialog creates
// it, asks the server for its review link, and then opens the user's mailbox
// compose with an e-mail carrying that link.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/mailbox/models/mailbox_compose.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

enum class CustomerQuoteKindChoice;

class CreateCustomerQuoteDialog {
public:
    // How the flow ended once a quote was created and its e-mail prepared: the
    // compose result, none when compose closed without sending, scheduling or saving.
    struct CustomerQuoteSendResult {
        std::optional<vondi::MailboxComposeResult> composeResult;
    };

    // The e-mail the dialog closes with, its texts trimmed.
    struct _PreparedCustomerQuoteEmail {
        std::string customerName;
        std::string customerEmail;
        std::string title;
        CustomerQuoteKindChoice kind;
        std::string link;
    };

    using Compose = std::function<engine::Future<std::optional<vondi::MailboxComposeResult>>(
        Gtk::Widget&, vondi::MailboxComposePrefill)>;
    using Script = std::function<engine::Future<std::optional<CustomerQuoteSendResult>>()>;

    // None for the close button, "Cancel", a tap outside (also while the quote
    // is being made: that work still completes) or context gone once the
    // dialog closed. With preselected ids those are the items; else a
    // checklist of lineItems, all ticked.
    static engine::Future<std::optional<CustomerQuoteSendResult>> show(
        Gtk::Widget& context, engine::Ref ref, std::vector<vondi::LineItemPtr> lineItems, std::string assessmentId,
        std::vector<std::string> preselectedLineItemIds);

    // Test seams: the compose opened after the dialog, and an answer in place
    // of the whole flow (empty restores the real ones).
    static void setComposeForTesting(Compose compose);
    static void setScript(Script script);
};

}  // namespace quillory

#pragma once

// How the customer quote page opens the reminder e-mail of its resend action.

#include "engine/async/future.h"
#include "vondi_common/mailbox/models/mailbox_compose.h"

#include <functional>
#include <optional>

namespace Gtk {
class Widget;
}

namespace quillory {

using CustomerQuoteComposeOpener = std::function<engine::Future<std::optional<vondi::MailboxComposeResult>>(
    Gtk::Widget& context, vondi::MailboxComposePrefill prefill)>;

// Replaces the compose dialog the reminder opens in (tests answer with each
// ending); an empty opener restores showQuilloryMailboxCompose.
void setCustomerQuoteComposeOpener(CustomerQuoteComposeOpener opener);

}  // namespace quillory

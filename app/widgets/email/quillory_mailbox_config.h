#pragma once

// The product's hooks into the shared mailbox, and its one way into
// composing a mail from a screen.

#include "engine/async/future.h"
#include "vondi_common/mailbox/models/mailbox_compose.h"
#include "vondi_common/mailbox/models/mailbox_config.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

inline constexpr const char* kEmailPreferencesLocation = "/settings/email/preferences";

// Toasts and alerts from context while it is shown; the preferences close
// the compose dialog first; library files come from the product's picker.
vondi::MailboxConfig buildQuilloryMailboxConfig(Gtk::Widget& context);

// The compose dialog with the product's hooks and the prefill; how it ended,
// or none when it was closed. Until the mailbox lands it sends nothing and
// answers none, so callers report the mail as not sent.
engine::Future<std::optional<vondi::MailboxComposeResult>> showQuilloryMailboxCompose(
    Gtk::Widget& context, std::optional<vondi::MailboxComposePrefill> prefill = std::nullopt);

// The picker over the user's library, no start folder; none when cancelled.
engine::Future<std::optional<vondi::MailboxLibraryFiles>> pickQuilloryUserFiles(Gtk::Widget& context);

// A toast of the level's severity while context is shown.
void showQuilloryMailboxToast(Gtk::Widget& context, vondi::MailboxToastLevel level, const std::string& text);

// The modal "mailbox_delivery_alert": "Message not sent" for an error, else
// "Message sent", the text and "OK"; completes when it closes.
engine::Future<void> showQuilloryMailboxDeliveryAlert(Gtk::Widget& context, vondi::MailboxToastLevel level,
                                                      std::string text);

}  // namespace quillory

#pragma once

// The product's one way into composing a mail from a screen.

#include "engine/async/future.h"
#include "vondi_common/mailbox/models/mailbox_compose.h"

#include <optional>

namespace Gtk {
class Widget;
}

namespace quillory {

// At least this wide, the dialog floats at most 640 × 720; narrower, it fills the window.
inline constexpr double kMailboxComposeFloatingWidth = 980;

// Opens the compose dialog ("MailboxComposeDialog") filled from prefill; gives
// how it ended, or none when it was closed. Until the mailbox itself lands the
// dialog only shows the prefill for editing: it sends, schedules and saves nothing.
engine::Future<std::optional<vondi::MailboxComposeResult>> showQuilloryMailboxCompose(Gtk::Widget& context,
                                                                                       vondi::MailboxComposePrefill prefill);

}  // namespace quillory

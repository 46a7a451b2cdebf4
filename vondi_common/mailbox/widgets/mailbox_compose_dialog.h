#pragma once

// The mailbox's compose dialog. Until the mailbox itself lands it shows the
// prefill for editing and nothing more: it sends, schedules and saves nothing,
// so it always answers none.

#include "engine/async/future.h"
#include "vondi_common/mailbox/models/mailbox_compose.h"
#include "vondi_common/mailbox/models/mailbox_config.h"

#include <optional>

namespace Gtk {
class Widget;
}

namespace vondi {

// At least this wide, the dialog floats at most 640 × 720; narrower, it fills the window.
inline constexpr double kMailboxComposeFloatingWidth = 980;

// Opens over the nearest dialog layer above context, named "MailboxComposeDialog".
engine::Future<std::optional<MailboxComposeResult>> showMailboxComposeDialog(
    Gtk::Widget& context, MailboxConfig config, std::optional<MailboxComposePrefill> prefill = std::nullopt);

}  // namespace vondi

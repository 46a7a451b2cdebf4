/*
 * Calls the host's optional toast and delivery hooks; a report that finds neither hook set is
 * dropped silently.
 */
#include "vondi_common/mailbox/models/mailbox_config.h"

namespace vondi {

void MailboxConfig::toast(MailboxToastLevel level, const std::string& text) const {
    if (onToast) onToast(level, text);
}

void MailboxConfig::reportDelivery(MailboxToastLevel level, const std::string& text) const {
    if (onDelivery) {
        onDelivery(level, text);
        return;
    }
    toast(level, text);
}

}  // namespace vondi

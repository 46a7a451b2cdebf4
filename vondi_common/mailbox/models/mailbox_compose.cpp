/*
 * Joins the recipients of a compose prefill into one line of text.
 */
#include "vondi_common/mailbox/models/mailbox_compose.h"

namespace vondi {

std::string MailboxComposePrefill::toFieldText() const {
    std::string text;
    for (const std::string& address : to) {
        if (!text.empty()) text += ", ";
        text += address;
    }
    return text;
}

}  // namespace vondi

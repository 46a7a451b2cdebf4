/*
 * Ties each e-mail settings tab to its slug and label through one table, read by index from a tab
 * and searched by slug from text.
 */
#include "app/screens/mailbox/email_settings_tab.h"

#include "vondi_common/utils/text.h"

#include <array>

namespace quillory {

namespace {

struct EmailTabText {
    EmailSettingsTab::Value value;
    std::string_view slug;
    std::string_view label;
};

// Entries must stand in the order of the enum, whose value is the index: sendFrom is 1 and reads
// the second entry.
constexpr std::array<EmailTabText, 3> emailTabs{{
    {EmailSettingsTab::mailboxes, "general", "Mailboxes"},
    {EmailSettingsTab::sendFrom, "send-from", "Send from"},
    {EmailSettingsTab::blockedSenders, "blocked", "Blocked senders"},
}};

}  // namespace

std::string_view EmailSettingsTab::slug() const { return emailTabs[v_].slug; }

std::string_view EmailSettingsTab::label() const { return emailTabs[v_].label; }

EmailSettingsTab EmailSettingsTab::fromSlug(const std::optional<std::string>& text) {
    if (!text) return mailboxes;
    std::string wanted = vondi::lowerAscii(vondi::trimWhitespace(*text));
    for (const auto& tab : emailTabs) {
        if (tab.slug == wanted) return tab.value;
    }
    return mailboxes;
}

}  // namespace quillory

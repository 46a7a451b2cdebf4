#include "app/core/notifications/notification_text.h"

namespace quillory {

std::optional<std::string> parseSystemNotificationUri(std::string_view) { return std::nullopt; }

std::string escapeMarkdownInline(std::string_view text) { return std::string(text); }

std::string linkifyBareUrls(std::string_view text) { return std::string(text); }

std::string systemNotificationMarkdown(const vondi::SystemNotification& notification) {
    return "**" + notification.title + "** " + notification.message;
}

std::optional<std::string> systemNotificationTimestampLabel(std::optional<vondi::DateTime>, vondi::DateTime) {
    return std::nullopt;
}

engine::Future<void> openSystemNotificationLink(std::optional<std::string>) { co_return; }

}  // namespace quillory

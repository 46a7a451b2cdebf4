#pragma once

// The text side of a system notification: its Markdown (escaped title, bare
// links turned into links), the link rules every notification view shares,
// and the short age label of the notification list.

#include "engine/async/future.h"
#include "vondi_common/system_notifications/system_notification.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The trimmed text as an http, https or mailto address; a text without a
// scheme gets "https://" in front. Any other scheme, an empty text or one
// that is no address gives none.
std::optional<std::string> parseSystemNotificationUri(std::string_view text);

// A backslash before every Markdown punctuation character, so the text shows literally.
std::string escapeMarkdownInline(std::string_view text);

// Bare addresses ("https://…", "www.…", "example.com/path") become Markdown
// links; trailing sentence punctuation stays after the link, and addresses
// already inside a link's target are left alone.
std::string linkifyBareUrls(std::string_view text);

// "**<escaped title>** <message>": a share grant's message trimmed and
// escaped, any other message with its bare links linked.
std::string systemNotificationMarkdown(const vondi::SystemNotification& notification);

// "Just now", "<m>m ago", "<h>h ago", "<d>d ago", then the local date as
// day/month/year; none without a creation time.
std::optional<std::string> systemNotificationTimestampLabel(std::optional<vondi::DateTime> createdAt,
                                                            vondi::DateTime now);

// Opens the address outside the application; an unusable or refused address
// is only logged as a warning. Never fails.
engine::Future<void> openSystemNotificationLink(std::optional<std::string> text);

}  // namespace quillory

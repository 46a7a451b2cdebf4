#pragma once

// Attachment images of the chat: the data URL chosen and decoded strictly,
// with no display needed (fuzzed and used from workers).

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

struct ChatAttachment;

// Standard base64 with padding; none for a character outside the alphabet,
// bad padding or a length that is no multiple of four.
std::optional<std::string> decodeStrictBase64(std::string_view text);

// The preview data URL, else the full one; none when neither is set.
const std::string* chatAttachmentDataUrl(const ChatAttachment& attachment);

// The bytes after the data URL's first comma; none without a comma or for malformed base64.
std::optional<std::string> chatDataUrlBytes(std::string_view dataUrl);

// The attachment's image bytes as the preview and tile show them.
std::optional<std::string> chatAttachmentImageBytes(const ChatAttachment& attachment);

}  // namespace vondi

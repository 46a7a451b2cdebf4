#pragma once

// The composer's paste of an image from the clipboard: at most one inline
// image attachment of a supported format (PNG, JPEG, GIF, WebP) up to 10 MiB.
// The paste never fails: every refusal is an empty list.

#include "engine/async/future.h"
#include "vondi_common/models/chat/chat_message.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace vondi {

inline constexpr std::size_t kMaxPastedImageBytes = 10485760;

struct ClipboardImageFormat {
    std::string extension;
    std::string mimeType;
    bool operator==(const ClipboardImageFormat&) const = default;
};

// Recognised by the leading bytes; none for anything else.
std::optional<ClipboardImageFormat> clipboardImageFormat(std::string_view bytes);

// The attachment of pasted image bytes (none or empty: no image). Too large
// or unsupported: a warning and no attachment.
std::vector<ChatAttachment> attachmentsFromClipboardImage(const std::optional<std::string>& bytes);

// The raw bytes of the clipboard's image, or none when it holds none.
using ClipboardImageReader = std::function<engine::Future<std::optional<std::string>>()>;

// Through the clipboard plug-in; none when there is no image or no plug-in.
engine::Future<std::optional<std::string>> readClipboardImage();

// The chat panel's paste action; reader defaults to readClipboardImage.
engine::Future<std::vector<ChatAttachment>> pasteClipboardImage(Gtk::Widget& context, const engine::Ref& ref,
                                                                ClipboardImageReader reader = {});

}  // namespace vondi

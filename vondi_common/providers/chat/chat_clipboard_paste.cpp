#include "vondi_common/providers/chat/chat_clipboard_paste.h"

#include "engine/embedding/method_channel.h"
#include "engine/embedding/value.h"
#include "vondi_common/logging/app_logging_service.h"

#include <glib.h>

namespace vondi {

namespace {

bool startsWith(std::string_view bytes, std::size_t at, std::string_view expected) {
    return bytes.size() >= at + expected.size() && bytes.substr(at, expected.size()) == expected;
}

std::string base64(std::string_view bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

}  // namespace

std::optional<ClipboardImageFormat> clipboardImageFormat(std::string_view bytes) {
    if (startsWith(bytes, 0, std::string_view("\x89PNG\r\n\x1a\n", 8))) return ClipboardImageFormat{"png", "image/png"};
    if (startsWith(bytes, 0, "\xff\xd8\xff")) return ClipboardImageFormat{"jpg", "image/jpeg"};
    if ((startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))) {
        return ClipboardImageFormat{"gif", "image/gif"};
    }
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ClipboardImageFormat{"webp", "image/webp"};
    return std::nullopt;
}

std::vector<ChatAttachment> attachmentsFromClipboardImage(const std::optional<std::string>& bytes) {
    if (!bytes || bytes->empty()) return {};
    if (bytes->size() > kMaxPastedImageBytes) {
        logWarning("ChatDomainAdapter: pasted image exceeds " + std::to_string(kMaxPastedImageBytes) + " bytes (" +
                   std::to_string(bytes->size()) + "), skipping");
        return {};
    }
    auto format = clipboardImageFormat(*bytes);
    if (!format) {
        logWarning("ChatDomainAdapter: pasted clipboard data is not a supported image");
        return {};
    }
    ChatAttachment attachment;
    attachment.name = "clipboard-image." + format->extension;
    attachment.uid = "inline_" + attachment.name + "_" + std::to_string(bytes->size());
    attachment.isImage = true;
    attachment.imageDataUrl = "data:" + format->mimeType + ";base64," + base64(*bytes);
    return {std::move(attachment)};
}

engine::Future<std::optional<std::string>> readClipboardImage() {
    try {
        engine::MethodChannel channel("com.quillory/clipboard");
        engine::Value reply = co_await channel.invokeMethod("getImage");
        if (reply.type() != FL_VALUE_TYPE_UINT8_LIST) co_return std::nullopt;
        auto data = reply.asUint8List();
        co_return std::string(reinterpret_cast<const char*>(data.data()), data.size());
    } catch (...) {
        // No display, no plug-in or a refused read: nothing to paste.
    }
    co_return std::nullopt;
}

engine::Future<std::vector<ChatAttachment>> pasteClipboardImage(Gtk::Widget&, const engine::Ref&,
                                                                ClipboardImageReader reader) {
    std::optional<std::string> bytes;
    try {
        bytes = co_await (reader ? reader() : readClipboardImage());
    } catch (...) {
        bytes.reset();
    }
    co_return attachmentsFromClipboardImage(bytes);
}

}  // namespace vondi

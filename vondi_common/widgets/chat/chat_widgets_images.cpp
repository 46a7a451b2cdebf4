#include "vondi_common/widgets/chat/chat_widgets_images.h"

#include "vondi_common/models/chat/chat_message.h"

#include <array>
#include <cstdint>

namespace vondi {

namespace {

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

}  // namespace

std::optional<std::string> decodeStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[at + i]);
            if (c == '=') {
                // Padding only at the end of the last group, at most two.
                if (!last || i < 2) return std::nullopt;
                ++padding;
                group <<= 6;
                continue;
            }
            if (padding > 0 || kBase64Values[c] < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(kBase64Values[c]);
        }
        // The bits a padded group leaves unused must be zero.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
    }
    return out;
}

const std::string* chatAttachmentDataUrl(const ChatAttachment& attachment) {
    if (attachment.previewImageDataUrl) return &*attachment.previewImageDataUrl;
    if (attachment.imageDataUrl) return &*attachment.imageDataUrl;
    return nullptr;
}

std::optional<std::string> chatDataUrlBytes(std::string_view dataUrl) {
    const std::size_t comma = dataUrl.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    return decodeStrictBase64(dataUrl.substr(comma + 1));
}

std::optional<std::string> chatAttachmentImageBytes(const ChatAttachment& attachment) {
    const std::string* url = chatAttachmentDataUrl(attachment);
    if (!url) return std::nullopt;
    return chatDataUrlBytes(*url);
}

}  // namespace vondi

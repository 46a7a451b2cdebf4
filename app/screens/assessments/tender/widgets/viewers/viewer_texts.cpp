#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"

#include "vondi_common/widgets/files/file_type_utils.h"

#include <glib.h>

#include <stdexcept>

namespace quillory {

namespace viewers {

std::string_view withoutLeadingBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string asciiLower(std::string text) {
    for (char& c : text) c = g_ascii_tolower(c);
    return text;
}

std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string referenceScheme(std::string_view reference) {
    const auto colon = reference.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = reference[i];
        if (!(g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !g_ascii_isalpha(c))) return {};
    }
    return asciiLower(std::string(reference.substr(0, colon)));
}

}  // namespace viewers

std::string decodeStrictUtf8(std::string_view bytes) {
    // GLib stops at a NUL byte, which is valid text: validate on past it.
    std::size_t from = 0;
    while (from < bytes.size()) {
        const gchar* end = nullptr;
        if (g_utf8_validate(bytes.data() + from, static_cast<gssize>(bytes.size() - from), &end)) break;
        const std::size_t at = static_cast<std::size_t>(end - bytes.data());
        if (bytes[at] != '\0') throw std::runtime_error("Invalid UTF-8 byte at offset " + std::to_string(at));
        from = at + 1;
    }
    return std::string(bytes);
}

std::string assessmentImageUid(std::string_view reference) {
    constexpr std::string_view prefix = "assessment-image:";
    if (reference.substr(0, prefix.size()) == prefix) {
        if (std::string uid = viewers::trimmedText(reference.substr(prefix.size())); !uid.empty()) return uid;
    }
    // The path: what follows the scheme, before any query or fragment.
    std::string_view path = reference;
    if (const std::string scheme = viewers::referenceScheme(reference); !scheme.empty()) {
        path.remove_prefix(scheme.size() + 1);
    }
    if (path.substr(0, 2) == "//") {
        const auto slash = path.find('/', 2);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    return viewers::trimmedText(path);
}

std::string msgAttachmentSize(std::int64_t size) {
    if (size <= 0) return {};
    if (size < 1024) return std::to_string(size) + " B";
    const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(size) / 1024;
    int unit = 0;
    while (unit < 2 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    // A point whatever the user's locale.
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    return std::string(g_ascii_formatd(text, sizeof text, "%.1f", value)) + " " + units[unit];
}

vondi::SupportedFileType msgAttachmentKind(const std::string& name, const std::string& contentType) {
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size()) {
        const auto kind = vondi::FileTypeUtils::fromExtension(viewers::asciiLower(name.substr(dot + 1)));
        if (kind != vondi::SupportedFileType::unsupported) return kind;
    }
    if (contentType.empty()) return vondi::SupportedFileType::unsupported;
    return vondi::FileTypeUtils::fromMimeType(contentType);
}

}  // namespace quillory

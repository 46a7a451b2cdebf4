#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"

#include <glib.h>

namespace quillory::line_item_patterns {

GRegex* compile(const char* pattern) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, G_REGEX_OPTIMIZE, static_cast<GRegexMatchFlags>(0), &error);
    if (!regex) g_error("bad line-item pattern %s: %s", pattern, error ? error->message : "");
    return regex;
}

std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

void forEachMatch(GRegex* regex, const std::string& text,
                  const std::function<void(const std::vector<std::string>& groups)>& onMatch) {
    GMatchInfo* info = nullptr;
    g_regex_match_full(regex, text.c_str(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0),
                       &info, nullptr);
    std::vector<std::string> groups;
    while (g_match_info_matches(info)) {
        const int count = g_match_info_get_match_count(info);
        groups.assign(static_cast<std::size_t>(g_regex_get_capture_count(regex) + 1), std::string());
        for (int i = 0; i < count; ++i) {
            int start = -1;
            int end = -1;
            if (g_match_info_fetch_pos(info, i, &start, &end) && start >= 0) {
                groups[static_cast<std::size_t>(i)] = text.substr(static_cast<std::size_t>(start),
                                                                   static_cast<std::size_t>(end - start));
            }
        }
        onMatch(groups);
        if (!g_match_info_next(info, nullptr)) break;
    }
    g_match_info_free(info);
}

std::size_t spaceAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const auto byte = [&](std::size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0; };
    switch (byte(0)) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': return 1;
    case 0xC2: return byte(1) == 0xA0 ? 2 : 0;
    case 0xE1: return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2:
        if (byte(1) == 0x80) {
            const unsigned c = byte(2);
            return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
        }
        return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;
    case 0xE3: return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    case 0xEF: return byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
    default: return 0;
    }
}

bool wordAt(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool isAsciiWordChar(char c) { return g_ascii_isalnum(c) || c == '_'; }

}  // namespace quillory::line_item_patterns

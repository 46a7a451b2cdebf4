#include "vondi_common/widgets/files/files_text.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

namespace vondi::files_text {

namespace {

bool isValid(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The byte length of the character starting at text[0] (valid UTF-8).
std::size_t characterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return length < text.size() ? length : text.size();
}

// The project's white-space set decides: a character it trims away is space.
bool isSpace(std::string_view character) {
    if (character.size() == 1) {
        const char c = character.front();
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return trimWhitespace(character).empty();
}

}  // namespace

std::string repairedUtf8(std::string_view text) {
    if (isValid(text)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::string loweredForMatching(std::string_view text) {
    if (isAscii(text)) return lowerAscii(text);
    return lowerCaseForMatching(repairedUtf8(text));
}

void appendLowered(std::string& out, std::string_view text) {
    // One pass lowers ASCII and notes any other byte; such text takes the slow way.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    unsigned char high = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        high |= c;
        to[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (high < 0x80) return;
    out.resize(start);
    out += loweredForMatching(text);
}

std::vector<std::string_view> splitAtWhitespace(std::string_view validText) {
    std::vector<std::string_view> runs;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < validText.size()) {
        const std::size_t length = characterLength(validText.substr(i));
        if (isSpace(validText.substr(i, length))) {
            if (i > runStart) runs.push_back(validText.substr(runStart, i - runStart));
            runStart = i + length;
        }
        i += length;
    }
    if (validText.size() > runStart) runs.push_back(validText.substr(runStart));
    return runs;
}

}  // namespace vondi::files_text

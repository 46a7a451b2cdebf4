/*
 * Converts chat text between UTF-8 and code points, and measures and orders it in UTF-16 units
 * without building a UTF-16 string. Decoding never fails: malformed input turns into U+FFFD, so
 * the byte overload of utf16Length, which decodes first, accepts arbitrary bytes.
 */
#include "vondi_common/services/chat/text_units.h"

#include "vondi_common/utils/text.h"

#include <algorithm>

namespace vondi::chat_text {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    // Upper bound: a code point takes at least one byte.
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // C0 and C1 are left out because they could only begin overlong forms of ASCII.
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // `least` catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
        // values above U+10FFFF are refused too.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Moves one byte, not the whole sequence, so a valid character after a broken one
            // survives: E2 82 41 gives U+FFFD, U+FFFD, "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

std::size_t utf16Length(std::u32string_view text) {
    std::size_t units = 0;
    for (char32_t cp : text) units += cp > 0xFFFF ? 2 : 1;
    return units;
}

std::size_t utf16Length(std::string_view text) { return utf16Length(decodeUtf8(text)); }

namespace {

// The first UTF-16 unit of a code point decides the order between two differing code points.
unsigned leadUnit(char32_t cp) { return cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp; }

}  // namespace

// Differs from code-point order where surrogates meet U+E000 to U+FFFF: U+10000 has lead unit
// 0xD800 and so sorts before U+E000. On a common prefix the shorter text comes first.
bool utf16Less(std::u32string_view a, std::u32string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned la = leadUnit(a[i]), lb = leadUnit(b[i]);
        if (la != lb) return la < lb;
        return a[i] < b[i];  // both above U+FFFF with one lead: the trail units follow code-point order
    }
    return a.size() < b.size();
}

}  // namespace vondi::chat_text

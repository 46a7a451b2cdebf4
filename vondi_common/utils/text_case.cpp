/*
 * Upper-cases text one character at a time, through GLib's ASCII table or, for other characters of
 * valid UTF-8, through g_utf8_strup.
 */
#include "vondi_common/utils/text_case.h"

#include <glib.h>

namespace vondi {

std::string upperCaseForMatching(std::string_view text) {
    const bool utf8 = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto byte = static_cast<unsigned char>(*p);
        // Invalid UTF-8 must stay on this byte-wise path, since g_utf8_next_char relies on
        // well-formed sequences.
        if (byte < 0x80 || !utf8) {
            out += g_ascii_toupper(*p);
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        gchar* upper = g_utf8_strup(p, next - p);
        out += upper;
        g_free(upper);
        p = next;
    }
    return out;
}

}  // namespace vondi

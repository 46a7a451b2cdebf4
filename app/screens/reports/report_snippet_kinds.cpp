#include "app/screens/reports/report_snippet_kinds.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

namespace quillory {

std::string ReportSnippetKinds::normalize(std::string_view kind) {
    // Character by character, so the Unicode spaces count as white space too;
    // invalid UTF-8 goes byte by byte.
    const bool utf8 = g_utf8_validate(kind.data(), static_cast<gssize>(kind.size()), nullptr);
    std::string collapsed;
    collapsed.reserve(kind.size());
    bool pendingBlank = false;
    const char* p = kind.data();
    const char* const end = p + kind.size();
    while (p < end) {
        const char* next = utf8 ? g_utf8_next_char(p) : p + 1;
        const std::string_view character(p, static_cast<std::size_t>(next - p));
        p = next;
        if (vondi::trimWhitespace(character).empty()) {
            pendingBlank = !collapsed.empty();
            continue;
        }
        if (pendingBlank) collapsed.push_back(' ');
        pendingBlank = false;
        collapsed.append(character);
    }
    // The same in every locale: a Turkish one must not turn "i" into a dotted capital.
    return vondi::upperCaseForMatching(collapsed);
}

}  // namespace quillory

#include "app/screens/reports/report_snippet_kinds.h"

#include <glib.h>

#include <cctype>

namespace quillory {

std::string ReportSnippetKinds::normalize(std::string_view kind) {
    std::string collapsed;
    collapsed.reserve(kind.size());
    bool pendingBlank = false;
    for (char c : kind) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            pendingBlank = !collapsed.empty();
            continue;
        }
        if (pendingBlank) collapsed.push_back(' ');
        pendingBlank = false;
        collapsed.push_back(c);
    }
    if (!g_utf8_validate(collapsed.data(), static_cast<gssize>(collapsed.size()), nullptr)) {
        for (char& c : collapsed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return collapsed;
    }
    gchar* upper = g_utf8_strup(collapsed.data(), static_cast<gssize>(collapsed.size()));
    std::string out(upper);
    g_free(upper);
    return out;
}

}  // namespace quillory

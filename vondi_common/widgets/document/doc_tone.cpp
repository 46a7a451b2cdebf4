#include "vondi_common/widgets/document/doc_tone.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <string>

namespace vondi {

DocTone parseDocTone(std::optional<std::string_view> text, DocTone fallback) {
    if (!text) return fallback;
    std::string word(trimWhitespace(*text));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "neutral") return DocTone::neutral;
    if (word == "info") return DocTone::info;
    if (word == "success") return DocTone::success;
    if (word == "warning") return DocTone::warning;
    if (word == "critical" || word == "error") return DocTone::critical;
    return fallback;
}

Argb docToneColor(DocTone tone, const Gtk::Widget& widget) {
    const ColorScheme& scheme = appThemeOf(widget).colorScheme;
    switch (tone) {
    case DocTone::neutral: return scheme.onSurfaceVariant;
    case DocTone::info: return scheme.primary;
    case DocTone::success: return semanticColors(widget).success;
    case DocTone::warning: return semanticColors(widget).warning;
    case DocTone::critical: return scheme.error;
    }
    return scheme.onSurfaceVariant;
}

char32_t docToneIcon(DocTone tone) {
    switch (tone) {
    case DocTone::neutral:
    case DocTone::info: return 0xE0F9;
    case DocTone::success: return 0xE226;
    case DocTone::warning: return 0xE193;
    case DocTone::critical: return 0xE127;
    }
    return 0xE0F9;
}

}  // namespace vondi
